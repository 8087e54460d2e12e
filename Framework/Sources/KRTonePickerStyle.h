#pragma once
// The style questions the tone and vibration pickers ask of the object they
// are given.

#include "KRAppearanceTypes.h"

#include "Base/Protocol.h"

class KRTonePickerStyle : public base::Protocol {
public:
#define KR_TONE_STYLE_OP(T, tone, vibration, P, A) virtual T tone P = 0;
#include "KRTonePickerStyleOperations.inc"
#undef KR_TONE_STYLE_OP
};

class KRVibrationPickerStyle : public base::Protocol {
public:
#define KR_TONE_STYLE_OP(T, tone, vibration, P, A) virtual T vibration P = 0;
#include "KRTonePickerStyleOperations.inc"
#undef KR_TONE_STYLE_OP
};
