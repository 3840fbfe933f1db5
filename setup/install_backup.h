// What an install run writes over or takes down, kept so that a failed run can give it back:
// a copy of each file it writes over (in a folder of the run's own below TEMP that only
// administrators may change), the files it adds where there were none, the replaces it sets
// for the next restart, and the services and program components it removes before it copies
// their files.
#pragma once

#include "component_runner.h"

#include <vector>

// Before a file of the install is written: a copy of the file there, or a note that there was
// none (the first state of a path counts). False (logged) when the file there could not be
// kept: the write must not happen.
bool KeepBeforeWriting(const char* path);
// A service (service true) or program entry of the application that a step removed.
void NoteTakenDown(const char* application, bool service, const ComponentEntry& entry);
std::vector<ComponentEntry> TakenDown(const char* application, bool service);
// A copy set to replace a file in use at the next restart.
void NoteScheduledReplacement(const char* copy);
// Every kept file back in its place, the last written first; the files that were not there
// before are deleted; the replaces at restart the run set are taken back and their copies
// deleted.
void GiveBackWrittenFiles();
// The end of a run: the copies, their folder and every note are gone.
void DiscardKept();
