#pragma once
// The current card's picker of a social-profile service.

#include <string>
#include <vector>

class KRSocialProfileServicePickerController {
public:
    // The services offered, made once per process: Sina Weibo first when the
    // default country is China, else last.
    static const std::vector<std::string>& defaultServices();
};
