-- wrk: HamQTH XML look-ups of call signs drawn at random from a file, one per line (CALLS), with
-- the session id ID; with DELAY_MS set, each connection waits that long before each request, so
-- that the load is a set rate rather than as much as the server takes.
local calls = {}
local id = os.getenv("ID") or "x"
local delay_ms = tonumber(os.getenv("DELAY_MS") or "0")

function init(args)
  for line in io.lines(os.getenv("CALLS")) do calls[#calls + 1] = line end
  math.randomseed(os.time() + (tonumber(tostring({}):sub(8), 16) or 0))
end

function request()
  local call = calls[math.random(#calls)]
  return wrk.format("GET", "/xml.php?id=" .. id .. "&callsign=" .. call .. "&prg=bench")
end

if delay_ms > 0 then
  function delay() return delay_ms end
end

function done(summary, latency, requests)
  io.write(string.format("RESULT requests=%d seconds=%.3f rps=%.0f p50_ms=%.3f p90_ms=%.3f p99_ms=%.3f max_ms=%.3f errors=%d non2xx=%d\n",
    summary.requests, summary.duration / 1e6, summary.requests / (summary.duration / 1e6),
    latency:percentile(50) / 1000, latency:percentile(90) / 1000, latency:percentile(99) / 1000,
    latency.max / 1000,
    summary.errors.connect + summary.errors.read + summary.errors.write + summary.errors.timeout,
    summary.errors.status))
end
