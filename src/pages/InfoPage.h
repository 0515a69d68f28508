#pragma once
#include <QPointer>
#include <QWidget>

class Client;
class ConnectionFrame;
class InfoFrame;
class Language;
class Logos;
class QGroupBox;
class QLabel;

// The Information tab: a reference sheet of what the reported properties mean, the standards
// they follow, and a figure in the current language. No device access.
class InfoPage : public QWidget {
    Q_OBJECT
public:
    InfoPage(Client& client, ConnectionFrame& connectionFrame, QWidget* parent = nullptr);

    void update_text();
    void updateLoginInfo(const QString& text);
    void set_windows_instances(QWidget* loginpage, QWidget* menu, QWidget* validation, QWidget* outputNumerical);

    // The figure shown for a language (1 English, 2 German, 3 Chinese).
    static QString figureName(int language);

    Client& client;
    ConnectionFrame& connectionFrame;
    Language& langua;
    const Logos& logos;

    QLabel* companyLogoLabel = nullptr;
    QLabel* loginInfoLabel = nullptr;
    QLabel* deviceLabel = nullptr;
    QGroupBox* propertiesGroup = nullptr;
    QGroupBox* standardsGroup = nullptr;
    InfoFrame* descLabels1 = nullptr;  // the properties
    InfoFrame* descLabels2 = nullptr;  // the standards
    QLabel* figureLabel = nullptr;
    QString figureShown;  // the file name of the current language's figure

protected:
    void showEvent(QShowEvent* event) override;

    void closeEvent(QCloseEvent* event) override;

private:
    void geometry();
    void control();
    void appearance();
    void showFigure();

    // The header still shows the not-logged-in text, which follows the language.
    bool headerNotLoggedIn_ = true;
    QString figureLoaded_;  // the figure the label holds
    QPointer<QWidget> loginpage_;
    QPointer<QWidget> menu_;
    QPointer<QWidget> validation_;
    QPointer<QWidget> outputNumerical_;
};
