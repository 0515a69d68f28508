#pragma once
#include <QWidget>
#include <array>
#include <chrono>
#include <optional>
#include <vector>

class Client;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

// How long the start button stays locked; tests shorten them, the tool keeps these.
struct ProcedureTiming {
    std::chrono::milliseconds refusedLock{3000};  // the checklist reminder
    std::chrono::milliseconds resultDelay{3000};  // from the command to reading the device's flag
};

// One of the sensor's calibration procedures (CO2 or CH4, zero or span) as a panel: a checklist to
// tick, a short information text and a start button that sends the command and, a few seconds
// later, shows whether the device reports the procedure as done. The four procedures differ only
// in the row of a table that the kind picks; the validation page holds one of each.
class CalibrationProcedure : public QWidget {
    Q_OBJECT
public:
    enum Kind { CO2_zero, CO2_span, CH4_zero, CH4_span };
    // The order in which the validation page shows them.
    static constexpr std::array<Kind, 4> kinds{CO2_zero, CO2_span, CH4_zero, CH4_span};

    CalibrationProcedure(Kind kind, Client& client, QWidget* parent = nullptr, ProcedureTiming timing = {});
    ~CalibrationProcedure() override;

    Kind kind() const { return kind_; }
    // True when the procedure may start: every box ticked and, for a span, a mol % other than 0.
    bool allChecked() const;
    // Language refresh: every text from its keyword; a result shown on the button gives way to the
    // idle text.
    void update_text();

public slots:
    void on_startButton_clicked();

private:
    struct Procedure;
    static const Procedure& procedureOf(Kind kind);
    // What the button shows when it is not locked.
    enum class Outcome { Idle, Done, Failed };
    // Why it is locked, if it is.
    enum class Lock { None, Refused, Busy };

    void geometry();
    void control();
    void appearance();
    // The span gas concentration, when the field holds a number a register can carry.
    std::optional<double> molePercent() const;
    void lockButton(Lock lock);
    void showLockText();
    void showOutcome();
    void lockEnded();
    // A box ticked or the concentration typed: ends a reminder the list no longer needs.
    void checklistChanged();
    // The result step: the device's flag as of the latest poll.
    void ReflectButton();

    const Kind kind_;
    const Procedure& procedure_;
    Client& client_;
    const ProcedureTiming timing_;

    Outcome outcome_ = Outcome::Idle;
    Lock lock_ = Lock::None;
    bool commandSent_ = false;                       // of the latest press that got past the checklist
    bool flagBeforeCommand_ = false;                 // the device's flag as the latest poll before the command saw it
    const char* refusal_ = "CheckListNotCompleted";  // what a refused press reminds of

    QGroupBox* group_ = nullptr;
    QGroupBox* checklistGroup_ = nullptr;
    QGroupBox* informationGroup_ = nullptr;
    QLabel* molePercentLabel_ = nullptr;
    QLineEdit* molePercentEdit_ = nullptr;  // span procedures only
    std::vector<QCheckBox*> listCheckBox_;
    std::vector<QLabel*> listLabels_;
    QPushButton* startButton_ = nullptr;
    QTimer* lockTimer_ = nullptr;
};
