#pragma once
// The client as the logged-out tool has it, with the downloader thread polling as in the tool: the
// set-up of the connection panel's tests. Ends the session and the polling when it goes, before
// the test's simulator does.
#include "Client.h"
#include "PollingThread.h"
#include "dataDownloader.h"

#include <chrono>
#include <memory>
#include <optional>

namespace testsupport {

class PanelTestSession {
public:
    // `responseTimeout`: each probe of an address without a device costs one.
    PanelTestSession(Client& client, std::chrono::milliseconds responseTimeout, PollingTiming polling) : client_(client)
    {
        client_.set_unit(18);
        client_.set_authorization_level(111);
        client_.set_response_timeout(responseTimeout);
        // The password result reaches the client through the downloader's polls.
        downloader_ = std::make_unique<dataDownloader>(client_, nullptr, polling);
        downloader_->start();
    }
    ~PanelTestSession()
    {
        downloader_.reset();
        client_.end_session();
        client_.set_response_timeout(std::nullopt);
    }
    // For a test in which nothing but the login may use the bus.
    void stopPolling() { downloader_.reset(); }

    PanelTestSession(const PanelTestSession&) = delete;
    PanelTestSession& operator=(const PanelTestSession&) = delete;

private:
    Client& client_;
    std::unique_ptr<dataDownloader> downloader_;
};

}  // namespace testsupport
