// The fictional guide of `demo`: operators, statistics that count them, and an update date.
//
// Everything comes from one fixed seed and a PRNG of our own, so the same count gives the same
// bytes on every platform. Names, places, clubs and addresses are invented; e-mail and web
// addresses use the reserved ".example" domain.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/records.h"

namespace tools {

// splitmix64: small, fast, and the same sequence everywhere.
class Prng {
  public:
    explicit Prng(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // A number in 0 .. n-1 (n > 0).
    std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(next() % n); }
    // True with the given chance in percent.
    bool percent(std::uint32_t p) { return below(100) < p; }

  private:
    std::uint64_t state_;
};

class DemoGuide {
  public:
    // The largest guide whose call signs and zone+suffix pairs can all be told apart.
    static std::int64_t max_operators();
    static constexpr std::int64_t kDefaultOperators = 3000;

    explicit DemoGuide(std::int64_t operators);

    // The next operator; false once all have been given. Each call adds the operator to the
    // statistics.
    bool next(GradioRecord& r);
    // One record per region, province and commune, each carrying only its own name; counts are
    // those of the operators given so far (so call after the last next()).
    std::vector<EstadistRecord> statistics() const;
    // The date of the last update of the guide.
    FechaRecord update_date() const;

    struct Counts {
        std::int32_t total = 0, bands[6] = {}, sin_info = 0, institucion = 0, novicio = 0,
                     general = 0, superior = 0, masculino = 0, femenino = 0, vigentes = 0,
                     vencidas = 0;
        void add(const Counts& o);
    };
    struct Commune {
        std::string name;  // UTF-8
        std::string club;  // UTF-8, the commune's radio club
        std::size_t province;
        Counts counts;
    };
    struct Province {
        std::string name;
        std::size_t region;
        std::vector<std::size_t> communes;
    };
    struct Region {
        std::string name;
        std::vector<std::size_t> provinces;
    };

  private:
    void build_geography();
    void build_call_signs();

    Prng rng_;
    std::int64_t total_;
    std::int64_t given_ = 0;
    std::int32_t update_day_;
    std::vector<Region> regions_;
    std::vector<Province> provinces_;
    std::vector<Commune> communes_;
    std::string zone_alphabet_, suffix_alphabet_;
    std::vector<std::uint32_t> call_codes_;  // (zone, suffix) codes, one per operator
};

}  // namespace tools
