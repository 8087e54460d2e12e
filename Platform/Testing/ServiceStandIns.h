#pragma once
// Every platform service's stand-in, for tests of any layer above the
// services. Each slot answers its stand-in (Slot::standIn()) and is reset
// before every test; Slot::install() swaps in another implementation.
//
//   slot                      tests set                                   tests read
//   Accounts / AccountSync    accounts, types, descriptions, enabled set,  refresh requests, stores made
//                             store missing; sync raises
//   Identity                  statuses, refusal, availability, pushes,     listener counts, queries,
//                             held (late) answers                          delegates
//   VideoCall                 audio flag, call history                     -
//   Telephony                 call count, call-status posts                observer registrations
//   TelephonyURLs             -                                            addresses built
//   Capabilities              key answers, model and class names          keys asked
//   Messaging                 picture messages, mail, home country         -
//   Tones                     user vibrations, notice suspension,          picker rows, context, style
//                             pickers' optional context operation          provider hand-over
//   Composers                 can be made, social services                 subject, body, attachments,
//                                                                          file names, results
//   Blocking                  blocked and unconvertible handles            add/remove calls, items
//   Restrictions              allow-list state and list                    -
//   CarDisplay                device, limited flag (from another thread),  -
//                             screens, country
//   ProcessAssertions         -                                            taken/released counts
//   viewservice::             connect deadline, missing program,           frames sent and received
//     ViewServiceClient       test channel
//   PhotoLibrary, VoiceAssistant, base::DynamicLoader::shared()
//                             loadable frameworks (setLoadable)            load requests, calls
//   Usage                     store file                                   key -> value, file contents

#include "Services/AccountsService.h"
#include "Services/BlockList.h"
#include "Services/CarDisplay.h"
#include "Services/Composers.h"
#include "Services/DeviceCapabilities.h"
#include "Base/DynamicLoader.h"
#include "Services/IdentityService.h"
#include "Services/MessagingSupport.h"
#include "Services/PhotoLibrary.h"
#include "Services/ProcessAssertions.h"
#include "Services/RestrictionsService.h"
#include "Services/ServiceRegistry.h"
#include "Services/TelephonyService.h"
#include "Services/TelephonyUtilities.h"
#include "Services/ToneLibrary.h"
#include "Services/UsageStatistics.h"
#include "Services/VideoCallService.h"
#include "Services/ViewServiceClient.h"
#include "Services/VoiceAssistant.h"

namespace testing_support {
namespace services = ::svc;
}  // namespace testing_support
