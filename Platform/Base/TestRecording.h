#pragma once
// Whether the process keeps the logs that only tests read: the toolkit's
// recorder, the dynamic loader's requests and the capability stand-in's keys.
// Off unless a test switches it on (the test fixture does, after every process
// reset), so a host process keeps none of them and nothing there grows with
// the screens it shows.

#include "Base/ProcessSetting.h"

namespace base {

struct TestRecordingTag;
using TestRecording = ProcessSetting<bool, TestRecordingTag>;

inline bool isRecordingForTests() { return TestRecording::get().value_or(false); }

}  // namespace base
