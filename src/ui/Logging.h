#pragma once
#include <QString>
#include <QWidget>
#include <array>
#include <functional>

class Client;
class DropDownLabel;
class QGroupBox;
class QLineEdit;
class QPushButton;

// Logging panel: separator mode, averaging period and data file; starts and stops logging. It only
// sets the client's logging fields; the client's log writer does the writing.
class Logging : public QWidget {
    Q_OBJECT
public:
    explicit Logging(Client& client, QWidget* parent = nullptr);

    // Asks for the data file: caption and start path, returns the path or empty when cancelled.
    // A test replaces it, so no modal dialog stands in its way.
    using FileChooser = std::function<QString(QWidget* parent, const QString& caption, const QString& startPath)>;
    void setFileChooser(FileChooser chooser) { chooseFile_ = std::move(chooser); }

    void update_text();
    // The edition's default file name.
    static QString defaultFileName(int edition);

    QString saveFile;
    bool comma_period = true;
    static constexpr std::array<int, 9> logging_granularity = {1, 60, 120, 180, 300, 600, 900, 1800, 3600};

    QGroupBox* group = nullptr;
    QLineEdit* saveFileDialog = nullptr;
    QPushButton* startLoggingButton = nullptr;
    DropDownLabel* loggingFormatDropDownLabel = nullptr;
    DropDownLabel* loggingGranularityDropDownLabel = nullptr;

public slots:
    void on_startLoggingButton_clicked();

private:
    void geometry();
    void control();
    void appearance();
    void fillItems();

    Client& client_;
    FileChooser chooseFile_;
    quint64 rowsAtStart_ = 0;  // the writer's row count when this panel started the logging
};
