/*
 * Answers the popover question by device: yes on a tablet only.
 */
#include "KRLQZActionButtonsStyleProvider.h"

#include "KRStyleProviderSupport.h"

bool KRLQZActionButtonsStyleProvider::presentModalViewInPopover() { return krIsTabletIdiom(); }
