// An unattended run of the update flow, for the end-to-end test and the
// benchmark: with RAVSAL_UPDATE_DRILL naming a report file, the program writes
// its version and the about text's edition line there once the main page is
// up, presses the update panel's button as soon as an update is ready, and
// quits when the server has nothing newer or the update failed.
#pragma once

class Manager;
class QQmlApplicationEngine;

namespace UpdateDrill {
// Does nothing unless RAVSAL_UPDATE_DRILL is set.
void arm(Manager* manager, QQmlApplicationEngine* engine);
} // namespace UpdateDrill
