# The call-sign look-up code of the logging program PyQSO (Debian's package pyqso), pointed at a
# callbook on 127.0.0.1:PORT: its connections to qrz.com and hamqth.com go there instead, and the
# error dialogs it would show are collected (they need a display). Prints, as JSON, for each
# protocol whether it logged in, what it found for each call sign and the errors it would show.
#
#   python3 pyqso_lookup.py PORT USER PASSWORD CALL...
import http.client
import json
import sys
import types

port = int(sys.argv[1])
user, password, calls = sys.argv[2], sys.argv[3], sys.argv[4:]

shown = []
dialogs = types.ModuleType("pyqso.auxiliary_dialogs")
dialogs.error = lambda parent=None, message="": shown.append(message)
sys.modules["pyqso.auxiliary_dialogs"] = dialogs

from pyqso import callsign_lookup  # noqa: E402


class ToTheCallbook(http.client.HTTPConnection):
    def __init__(self, host, *args, **kwargs):
        super().__init__("127.0.0.1", port, timeout=10)


callsign_lookup.http_client = types.SimpleNamespace(
    HTTPConnection=ToTheCallbook, HTTPSConnection=ToTheCallbook)

answers = {}
for name, lookup in (("qrz", callsign_lookup.CallsignLookupQRZ),
                     ("hamqth", callsign_lookup.CallsignLookupHamQTH)):
    shown.clear()
    client = lookup(None)
    connected = client.connect(user, password)
    found = {call: client.lookup(call) for call in calls} if connected else {}
    answers[name] = {"connected": connected, "found": found, "shown": list(shown)}
print(json.dumps(answers, ensure_ascii=False, sort_keys=True))
