// Property lists from outside: the reader never crashes, and what it accepts
// the writer writes, and that text reads back as an equal value.

#include "FuzzSupport.h"

#include "Base/PropertyList.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::initializeProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    std::optional<base::Value> value = base::PropertyList::parse(fuzz::text(data, size), &error);
    if (!value) {
        fuzz::check(!error.empty(), "a refused property list gives no reason");
        return 0;
    }
    std::optional<std::string> written = base::PropertyList::serialize(*value, &error);
    fuzz::check(written.has_value(), "a property list that was read cannot be written",
                error + "\n" + value->debugText());
    std::optional<base::Value> again = base::PropertyList::parse(*written, &error);
    fuzz::check(again.has_value(), "a written property list does not read back", error + "\n" + *written);
    fuzz::check(fuzz::sameValue(*value, *again), "a property list reads back as another value",
                value->debugText() + "\nthen\n" + again->debugText());
    return 0;
}
