#pragma once
// The live session's threads, for tests that watch their rhythm and their ends.
#include "CheckID.h"
#include "LiveSession.h"
#include "dataDownloader.h"

class LiveSessionTestAccess {
public:
    static dataProvider& measurementProvider(LiveSession& session) { return *session.measurementProvider_; }
    static InputsProvider& inputsProvider(LiveSession& session) { return *session.inputsProvider_; }
    static dataDownloader& downloader(LiveSession& session) { return *session.downloader_; }
    static CheckID& identityWatch(LiveSession& session) { return *session.identityWatch_; }
};
