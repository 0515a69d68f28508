#include "OutputNumerical.h"

#include "RenderedImage.h"

#include "Client.h"
#include "ConnectionFrame.h"
#include "Defines.h"
#include "Language.h"
#include "Logos.h"
#include "NumberText.h"
#include "NumericalData.h"
#include "NumericalParam.h"
#include "RenderedImage.h"
#include "dataDownloader.h"
#include "dataProvider.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <cmath>

namespace {

const QString notAvailable = "N/A";
// What the sensor reports for a value it cannot measure while it boosts.
const QString boostMarker = "-1.0";

// Status words arrive as "0b" and 16 binary digits, most significant first.
constexpr int status1BoostPosition = 2;  // status 1 bit 15: the sensor boosts
constexpr int status2CO2Position = 10;   // status 2 bit 7: no CO2 value

bool statusCharSet(const SnapshotMap& ParamDict, const QString& key, int position)
{
    const SnapshotValue* value = ParamDict.find(key);
    if (!value || !std::holds_alternative<QString>(*value))
        return false;
    const QString& text = std::get<QString>(*value);
    return text.size() > position && text[position] == '1';
}

bool isEnergyValue(const QString& key) { return key == "Hs" || key == "Hi" || key == "WIs" || key == "WIi"; }

QLabel* imageLabel(const QString& image, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // Rendered once and kept: the SVG logos cost milliseconds at every start otherwise.
    label->setPixmap(RenderedImage::pixmap(image));  // a missing image leaves it empty
    return label;
}

QString groupStyle(const QString& labelSize)
{
    return "QGroupBox { border: 0.5px solid white; border-radius: 0px; margin-top: 15px; margin-bottom: 7px; }"
           " QGroupBox::title { top: -18ex; left: 10px; }"
           " QLabel { font-size: "
           + labelSize + "; }";
}

}  // namespace

OutputNumerical::OutputNumerical(Client& client_, ConnectionFrame& connectionFrame_, QWidget* parent,
                                 PollingTiming timing)
    : QWidget(parent), client(client_), connectionFrame(connectionFrame_), langua(Language::instance()),
      logos(Logos::instance()), provider(std::make_unique<dataProvider>(client_, nullptr, timing)),
      downloader(std::make_unique<dataDownloader>(client_, nullptr, timing))
{
    setObjectName("outputPage");
    geometry();
    control();
    appearance();
    update_text();
    // Snapshots reach the page only through the event loop, so the identity fields are ready by then.
    provider->start();
    downloader->start();
}

OutputNumerical::~OutputNumerical() { stop_threads(); }

void OutputNumerical::geometry()
{
    companyLogoLabel = imageLabel(logos.short_company_logo, this);
    companyLogoLabel->setObjectName("companyLogoLabel");
    loginInfoLabel = new QLabel(langua.translate("InfoNotLogin"), this);
    loginInfoLabel->setObjectName("loginInfoLabel");
    loginInfoLabel->setAlignment(Qt::AlignCenter);
    deviceLabel = imageLabel(logos.device_picture, this);
    deviceLabel->setObjectName("deviceLabel");
    reportedValuesGroup = new QGroupBox(this);
    reportedValuesGroup->setObjectName("reportedValuesGroup");
    deviceInformationGroup = new QGroupBox(this);
    deviceInformationGroup->setObjectName("deviceInformationGroup");
    numericalDataLabels = new NumericalData(reportedValuesGroup);
    numericalParamLabels = new NumericalParam(deviceInformationGroup);
}

void OutputNumerical::control()
{
    connect(provider.get(), &dataProvider::data_provided, this, &OutputNumerical::updateGraph, Qt::QueuedConnection);
    connect(downloader.get(), &dataDownloader::USB_signal, this, &OutputNumerical::perform_logout,
            Qt::QueuedConnection);
    connect(downloader.get(), &dataDownloader::stale_data_signal, this, &OutputNumerical::perform_logout_stale_data,
            Qt::QueuedConnection);
}

void OutputNumerical::appearance()
{
    auto* header = new QHBoxLayout;
    header->addWidget(companyLogoLabel);
    header->addStretch();
    header->addWidget(loginInfoLabel);
    header->addStretch();
    header->addWidget(deviceLabel, 0, Qt::AlignRight);

    const QFont font(Defines::font);
    reportedValuesGroup->setFont(font);
    reportedValuesGroup->setStyleSheet(groupStyle("13pt"));
    (new QVBoxLayout(reportedValuesGroup))->addWidget(numericalDataLabels);
    deviceInformationGroup->setFont(font);
    deviceInformationGroup->setStyleSheet(groupStyle("9.5pt"));
    (new QVBoxLayout(deviceInformationGroup))->addWidget(numericalParamLabels);
    auto* groups = new QHBoxLayout;
    groups->addWidget(reportedValuesGroup);
    groups->addWidget(deviceInformationGroup);

    auto* grid = new QGridLayout(this);
    grid->addLayout(header, 0, 0, 1, 2);
    grid->addLayout(groups, 1, 0, 1, 2);
    // Rows 2 and 3 belong to the graph's controls and canvas.
    grid->setRowStretch(3, 1);
}

void OutputNumerical::set_windows_instances(QWidget* menu, QWidget* loginpage, QWidget* validation, QWidget* infopage)
{
    menu_ = menu;
    loginpage_ = loginpage;
    validation_ = validation;
    infopage_ = infopage;
}

void OutputNumerical::update_text()
{
    reportedValuesGroup->setTitle(langua.translate("REPORTEDVALUES"));
    deviceInformationGroup->setTitle(langua.translate("DEVICEINFORMATION"));
    numericalDataLabels->update_text();
    numericalParamLabels->update_text();
}

void OutputNumerical::stop_threads()
{
    // Both flags first, so the two threads wind down in parallel.
    provider->stop();
    downloader->stop();
    provider->wait();
    downloader->wait();
}

void OutputNumerical::set_password_OK_for_Zel_ID(bool setting)
{
    std::lock_guard<std::mutex> guard(lock_CheckID);
    password_OK_for_Zel_ID = setting;
}

bool OutputNumerical::get_password_OK_for_Zel_ID() const
{
    std::lock_guard<std::mutex> guard(lock_CheckID);
    return password_OK_for_Zel_ID;
}

// ---------------------------------------------------------------------------------------------
// Snapshots

void OutputNumerical::updateGraph(const MeasurementSnapshot& data)
{
    setData(data.DataDict, data.ParamDict);
    apply_identity_rule(data.ParamDict);
}

void OutputNumerical::apply_identity_rule(const SnapshotMap& ParamDict)
{
    std::optional<QString> serial;
    if (const SnapshotValue* value = ParamDict.find("QuillonNimboSerialNumber"))
        serial = param_text(*value);
    // A serial number that keeps changing means more than one device answers. A device that was
    // replaced shows one change and then a steady new number: it still counts as a change while it
    // differs from the last number seen twice in a row.
    const bool differs =
        serial != Nimbo_serial_number || (confirmed_serial_number.has_value() && serial != confirmed_serial_number);
    bool sameDevice = true;
    if (differs && check_password_counter > 2) {
        sameDevice = false;
        check_password_counter = 0;
        confirmed_serial_number.reset();
    } else if (differs) {
        ++check_password_counter;
    } else {
        check_password_counter = 0;
        confirmed_serial_number = serial;
    }
    Nimbo_serial_number = serial;
    set_password_OK_for_Zel_ID(sameDevice);
    // Data logging starts only once a device has been shown, and pauses while it is in doubt.
    client.set_password_OK(sameDevice);
}

QString OutputNumerical::value_text(int position, const SnapshotValue& value, int unitCode)
{
    if (const auto* whole = std::get_if<long long>(&value))
        return QString::number(*whole);
    if (const auto* text = std::get_if<QString>(&value))
        return *text;
    const double x = std::get<double>(value);
    if (!std::isfinite(x))
        return notAvailable;
    const QString& key = Defines::outputValues[position];
    const int decimals = Defines::outputDecimalPrint[size_t(position)];
    if (isEnergyValue(key) && unitCode == 4)
        return NumberText::roundedText(x, 2 * decimals);
    if (key == "Pressure") {
        if (unitCode == 3 || unitCode == 4)
            return NumberText::roundedText(x, 3);
        if (unitCode == 1 || unitCode == 2) {
            // -1 is the device's "no value"; divided it would read as a real pressure.
            if (x == -1)
                return notAvailable;
            return NumberText::roundedText(x / 100, 2);
        }
    }
    return NumberText::roundedText(x, decimals);
}

QString OutputNumerical::param_text(const SnapshotValue& value)
{
    if (const auto* whole = std::get_if<long long>(&value))
        return QString::number(*whole);
    if (const auto* real = std::get_if<double>(&value))
        return NumberText::text(*real);
    return std::get<QString>(value);
}

void OutputNumerical::apply_markers(int position, bool boosting)
{
    QLabel* label = numericalDataLabels->valuesLabels[position];
    bool ok = false;
    const double shown = label->text().toDouble(&ok);
    if (!ok)
        return;  // already a marker
    const long long t = static_cast<long long>(std::trunc(shown));
    const QString& key = Defines::outputValues[position];
    if (key == "H2") {
        if (t == -1 && !boosting)
            label->setText(notAvailable);
    } else if (key == "N2" || key == "MN") {
        if (t == -1 || t == 0)
            label->setText(boosting ? boostMarker : notAvailable);
    } else if (key == "O2" || key == "H2S") {
        if (t == -1)
            label->setText(boosting ? boostMarker : notAvailable);
    }
}

void OutputNumerical::setData(const SnapshotMap& DataDict, const SnapshotMap& ParamDict)
{
    const SnapshotValue* unit = ParamDict.find("Unit");
    if (unit && std::holds_alternative<long long>(*unit))
        unit_code = int(std::get<long long>(*unit));
    const bool boosting = statusCharSet(ParamDict, "Status1Register", status1BoostPosition);

    for (int i = 0; i < Defines::outputValues.size(); ++i) {
        const SnapshotValue* value = DataDict.find(Defines::outputValues[i]);
        if (!value)
            continue;  // the validation value set has no O2 and H2S: they keep their texts
        numericalDataLabels->valuesLabels[i]->setText(value_text(i, *value, unit_code));
        apply_markers(i, boosting);
    }
    if (unit) {
        for (int i = 0; i < numericalDataLabels->unitsLabels.size(); ++i)
            numericalDataLabels->unitsLabels[i]->setText(Defines::unitText(unit_code, i));
    }
    for (int i = 0; i < Defines::outputParams.size(); ++i) {
        if (const SnapshotValue* value = ParamDict.find(Defines::outputParams[i]))
            numericalParamLabels->valuesLabels[i]->setText(param_text(*value));
    }
    // Overrides whatever CO2 got above.
    if (statusCharSet(ParamDict, "Status2Register", status2CO2Position)) {
        const int co2 = int(Defines::outputValues.indexOf("CO2"));
        numericalDataLabels->valuesLabels[co2]->setText(boosting ? boostMarker : notAvailable);
    }
}

// ---------------------------------------------------------------------------------------------
// Logout reactions and lifecycle

void OutputNumerical::perform_logout()
{
    // The link that was lost, not the type chosen in the panel since.
    const char* keyword = client.tcp_link() ? "ErrLostTCPPort" : "ErrLostCOMPort";
    connectionFrame.logout(langua.translate(keyword));
}

void OutputNumerical::perform_logout_stale_data() { connectionFrame.logout(langua.translate("ErrStaleData")); }

void OutputNumerical::updateLoginInfo(const QString& text) { loginInfoLabel->setText(text); }

void OutputNumerical::closeEvent(QCloseEvent* event)
{
    provider->stop();
    client.disconnect();
    for (const QPointer<QWidget>& page : {menu_, loginpage_, validation_, infopage_}) {
        if (page)
            page->close();
    }
    event->accept();
}
