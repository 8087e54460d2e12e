#pragma once
// The current card's picker of an instant-message service.

#include <string>
#include <vector>

class KRInstantMessagePickerController {
public:
    // The services offered, made once per process: QQ first when the default
    // country is China, else second to last.
    static const std::vector<std::string>& defaultServices();
};
