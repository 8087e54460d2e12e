#pragma once
// The legacy card's country record: the same three strings as the current
// card's KRCountry (code, localised name, phonetic name).

#include "KRCountry.h"

class KRCountryInfo final : public KRCountry {
public:
    static base::Ref<KRCountryInfo> countryWithCode_name_phoneticName(std::string countryCode, std::string countryName,
                                                                      std::string phoneticCountryName) {
        return base::adoptRef(
            new KRCountryInfo(std::move(countryCode), std::move(countryName), std::move(phoneticCountryName)));
    }

private:
    using KRCountry::KRCountry;
};
