/*
 * Gives two provider classes with different bases the same three answers through shared helpers,
 * so a change to a helper reaches both.
 */
#include "KRMapsStyleProvider.h"

#include "KRStyleProviderSupport.h"

#include "Toolkit/Color.h"

namespace {
// Components run from 0 to 1: these are about 67, 69 and 73 out of 255, fully opaque.
KRColorRef mapsGrey() { return tk::Color::colorWithRed_green_blue_alpha(0.2627f, 0.2706f, 0.2863f, 1); }
KRImageRef mapsConferenceIcon() { return krImageNamed("LocationCardVideoAction.png"); }
}  // namespace

KRColorRef KRMapsStyleProvider::cardLabelTextColor() { return mapsGrey(); }
KRColorRef KRMapsStyleProvider::personActionColor() { return mapsGrey(); }
KRImageRef KRMapsStyleProvider::cardActionConferenceIcon() { return mapsConferenceIcon(); }

KRColorRef KRMapsTabletStyleProvider::cardLabelTextColor() { return mapsGrey(); }
KRColorRef KRMapsTabletStyleProvider::personActionColor() { return mapsGrey(); }
KRImageRef KRMapsTabletStyleProvider::cardActionConferenceIcon() { return mapsConferenceIcon(); }
