#pragma once
#include <QWidget>
#include <chrono>
#include <optional>

class Client;
class InfoLabel;
class LineLabel;
class QPushButton;

// The 4-20 mA calibration panel: the DAC codes that give 4 mA and 20 mA, and the output test that
// drives a chosen code onto the output. Its buttons write to the device at once.
class AnalogCalib : public QWidget {
    Q_OBJECT
public:
    // `buttonLock`: how long a pressed Apply stays locked (3 s in the tool).
    explicit AnalogCalib(Client& client, QWidget* parent = nullptr,
                         std::chrono::milliseconds buttonLock = std::chrono::milliseconds(3000));

    void update_text();
    // Ends a running output test, for the window's close while the link is still open: nobody
    // would be left to end it. A logout leaves it running, for the next login to stop.
    void stop_for_close();

    QPushButton* overrideDACButton = nullptr;
    LineLabel* test_DAC = nullptr;
    QPushButton* applyDACButton = nullptr;
    LineLabel* min_DAC = nullptr;
    LineLabel* max_DAC = nullptr;
    QPushButton* applyCalibButton = nullptr;
    InfoLabel* dacInfo = nullptr;
    // True while no output test runs. Kept over logout and login: the device keeps its test too.
    bool override_DAC = true;

public slots:
    void on_CalibButton_clicked();
    void on_TestButton_clicked();
    void on_overrideButton_clicked();

private:
    void geometry();
    void control();
    void appearance();
    // The test code typed, or no value with the reason printed.
    std::optional<int> testCode() const;
    // True when the device took the test switch and code; a lost link is reported here.
    bool sendTestCode(int code, bool enable);
    void showTestState();
    // The test Apply button after its lock: usable exactly while a test runs.
    void followTestState();

    Client& client_;
    std::chrono::milliseconds buttonLock_;
    bool testApplyLocked_ = false;
    std::optional<int> drivenCode_;  // the code the running test was started or last set with
};
