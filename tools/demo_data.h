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

// The zone and call-sign suffix of every operator: all pairs distinct, in random order. Letters
// only in zones 0-9 while they suffice (182780 pairs); beyond that digits join the suffix
// alphabet, and then letters the zone alphabet.
class CallSignPlan {
  public:
    static std::int64_t max_operators();
    CallSignPlan(std::int64_t operators, Prng& rng);
    std::size_t size() const { return codes_.size(); }
    struct ZoneSuffix {
        char zone;
        std::string suffix;
    };
    ZoneSuffix at(std::size_t i) const;

  private:
    std::string zone_alphabet_, suffix_alphabet_;
    std::vector<std::uint32_t> codes_;  // zone index * suffixes per zone + suffix index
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

    Prng rng_;
    std::int64_t total_;
    std::int64_t given_ = 0;
    std::int32_t update_day_;
    std::vector<Region> regions_;
    std::vector<Province> provinces_;
    std::vector<Commune> communes_;
    CallSignPlan calls_;
};

}  // namespace tools
