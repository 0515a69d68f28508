// The boost of Client: the command that starts the sensor's five-minute boost and the button label
// that follows the sensor's own report of it.
#include "Client.h"

#include "CustomPrint.h"
#include "Language.h"
#include "PlaceholderText.h"
#include "RegisterMap.h"

#include <cmath>

namespace {

QString tr(const char* keyword) { return Language::instance().translate(QString::fromLatin1(keyword)); }

}  // namespace

CommandResult Client::boost()
{
    if (!connected_ || get_sensor_boosting()) {
        // The text names both reasons.
        custom_print(tr("WarnAlreadyBoosting"));
        return connected_ ? CommandResult::AlreadyRunning : CommandResult::NotConnected;
    }
    std::lock_guard<std::mutex> bus(lock);
    // The command is refused too when the window did not open: then the sensor does not boost and
    // the label must not count down a boost that never began.
    const auto failure = withPasswordWindow({{RegisterMap::boost, {1}}}, "ErrWriteBoost");
    if (failure) {
        if (failure->stage == WriteFailure::Stage::Write)
            custom_print(tr("ErrWriteBoost"));
        return CommandResult::Rejected;
    }
    std::lock_guard<std::mutex> guard(boost_lock);
    boost_start_time = std::chrono::steady_clock::now();
    return CommandResult::Sent;
}

void Client::attachBoostButton(QObject* receiver, std::function<void(const QString& label)> setLabel)
{
    QObject::connect(
        &boost_button, &BoostLabelRelay::labelChanged, receiver,
        [setLabel = std::move(setLabel)](const BoostLabel& label) { setLabel(label.text); }, Qt::QueuedConnection);
    boost_button_attached = true;
}

void Client::front_action()
{
    if (!boost_button_attached)
        return;
    bool boosting = false;
    std::optional<std::chrono::steady_clock::time_point> start;
    {
        std::lock_guard<std::mutex> guard(boost_lock);
        boosting = sensor_boosting;
        start = boost_start_time;
    }
    emit boost_button.labelChanged({boost_label(boosting, start, std::chrono::steady_clock::now())});
}

QString Client::boost_label(bool boosting, std::optional<std::chrono::steady_clock::time_point> start,
                            std::chrono::steady_clock::time_point now)
{
    if (!boosting)
        return tr("Boost5Min");
    // A boost this tool did not start, or one reported long after its command, has no known end.
    if (start) {
        const double remaining = std::chrono::duration<double>(boost_duration - (now - *start)).count();
        if (remaining >= 0 && remaining < 301)
            return PlaceholderText::fill(tr("InfoBoostingSeconds"), {QString::number(std::lround(remaining))});
    }
    return tr("InfoBoosting");
}

std::optional<std::chrono::steady_clock::time_point> Client::get_boost_start_time() const
{
    std::lock_guard<std::mutex> guard(boost_lock);
    return boost_start_time;
}
