#include "service/call_sign.h"
#include "service/protocols.h"

namespace service {

Lookup look_up(const Context& c, std::string_view call) {
    Lookup l;
    l.call = base_call(call);
    Found found;
    Unavailable why;
    if (!thread_reader(c.settings.dir).find(l.call, found, why))
        l.unavailable = std::move(why);
    else
        l.op = std::move(found.op);
    return l;
}

}  // namespace service
