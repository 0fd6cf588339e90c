#include "service/call_sign.h"

namespace service {

std::string base_call(std::string_view call) {
    std::string_view best;
    while (true) {
        const std::size_t slash = call.find('/');
        std::string_view part = call.substr(0, slash);
        while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
        while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
        if (part.size() > best.size()) best = part;
        if (slash == std::string_view::npos) break;
        call.remove_prefix(slash + 1);
    }
    std::string out(best);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

}  // namespace service
