#include "OutputNumerical.h"

#include "RenderedImage.h"

#include "ButtonStyles.h"
#include "Client.h"
#include "CustomPrint.h"
#include "Defines.h"
#include "DropDownLabel.h"
#include "GroupStyles.h"
#include "Language.h"
#include "LineLabel.h"
#include "LiveSession.h"
#include "Logos.h"
#include "NumberText.h"
#include "NumericalData.h"
#include "NumericalParam.h"
#include "PlaceholderText.h"
#include "SteadyButton.h"
#include "sleep_x_msec.h"

#include <QChart>
#include <QChartView>
#include <QCloseEvent>
#include <QDoubleValidator>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QValueAxis>
#include <cmath>

namespace {

// Also during a boost, when the sensor marks the values it cannot measure the same way: the note
// beside the values tells why so many of them are missing.
const QString notAvailable = "N/A";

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

// A range looked up shows a little room around it; one the user applies shows a tenth on each side.
constexpr double defaultMargin = 0.02;
constexpr int plotMinimumHeight = 260;
constexpr double applyMargin = 0.1;
constexpr int tickPixelSize = 20;
// Values no poll has confirmed for a second or more stay readable, but clearly behind the rest.
constexpr double notUpdatedOpacity = 0.35;
constexpr int notUpdatedRefreshMs = 1000;

// A note above the values: smaller than they are, so the room it keeps costs the values and the
// graph little height, and kept while the note is away, so the values do not jump when it comes.
void styleValuesNote(QLabel* note, const QString& colour)
{
    note->setStyleSheet(QStringLiteral("color: %1; font-weight: bold; font-size: 10pt;").arg(colour));
    QSizePolicy policy = note->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    note->setSizePolicy(policy);
}

bool isEnergyValue(const QString& key) { return key == "Hs" || key == "Hi" || key == "WIs" || key == "WIi"; }

QLabel* imageLabel(const QString& image, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // Rendered once and kept: the SVG logos cost milliseconds at every start otherwise.
    label->setPixmap(RenderedImage::headerPixmap(image));  // a missing image leaves it empty
    return label;
}

QString groupStyle(const QString& labelSize) { return GroupStyles::titled("QLabel { font-size: " + labelSize + "; }"); }

QDoubleValidator* limitValidator(QObject* parent)
{
    auto* validator = new QDoubleValidator(-1000000, 1000000, 5, parent);
    validator->setNotation(QDoubleValidator::StandardNotation);
    // A point, whatever the PC's language: the limits are read back with one.
    QLocale locale = QLocale::c();
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    validator->setLocale(locale);
    return validator;
}

// The fallback range is whole and shows as such; a range from the table shows as a real ("30.0").
QString limitText(double value, bool fromTable)
{
    return fromTable ? NumberText::text(value) : QString::number(value, 'f', 0);
}

}  // namespace

OutputNumerical::OutputNumerical(Client& client_, LiveSession& session_, QWidget* parent,
                                 std::chrono::milliseconds buttonLock)
    : QWidget(parent), client(client_), session(session_), langua(Language::instance()), logos(Logos::instance()),
      buttonLock_(buttonLock)
{
    setObjectName("outputPage");
    geometry();
    control();
    appearance();
    translate_texts();
    read_analog_min_max_csv();
}

OutputNumerical::~OutputNumerical() = default;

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
    boostNoteLabel = new QLabel(reportedValuesGroup);
    boostNoteLabel->setObjectName("boostNoteLabel");
    boostNoteLabel->setWordWrap(true);
    boostNoteLabel->hide();
    notUpdatedLabel = new QLabel(reportedValuesGroup);
    notUpdatedLabel->setObjectName("notUpdatedLabel");
    notUpdatedLabel->hide();
    notUpdatedTimer = new QTimer(this);
    notUpdatedTimer->setInterval(notUpdatedRefreshMs);
    numericalDataLabels = new NumericalData(reportedValuesGroup);
    numericalParamLabels = new NumericalParam(deviceInformationGroup);

    outputDropDown = new DropDownLabel(langua.translate("GraphicalOutput"), langua.translate(Defines::outputValues),
                                       nullptr, false, true, "InfoPlotOutput");
    outputDropDown->setObjectName("outputDropDown");
    minLineLabel = new LineLabel(langua.translate("Minimum") + ":", {}, false, nullptr, false, true, "InfoPlotMin");
    minLineLabel->setObjectName("minLineLabel");
    minLineLabel->lineEdit->setValidator(limitValidator(minLineLabel));
    maxLineLabel = new LineLabel(langua.translate("Maximum") + ":", {}, false, nullptr, false, true, "InfoPlotMax");
    maxLineLabel->setObjectName("maxLineLabel");
    maxLineLabel->lineEdit->setValidator(limitValidator(maxLineLabel));
    buttonGroup = new QGroupBox(this);
    buttonGroup->setObjectName("buttonGroup");
    applyButton = new SteadyButton({"Apply", "ApplyingValues"}, buttonGroup);
    applyButton->setObjectName("applyButton");
    restoreButton = new SteadyButton({"RestoreDefaultValues", "ApplyingValues"}, buttonGroup);
    restoreButton->setObjectName("restoreButton");

    // The chart is set up once; each snapshot only replaces the curve's points.
    plot = new QChart;
    plot->setTheme(QChart::ChartThemeDark);
    plot->legend()->hide();
    plot->setTitle(Defines::outputValues.first());
    curve = new QLineSeries(plot);
    plot->addSeries(curve);
    axisX = new QValueAxis(plot);
    axisY = new QValueAxis(plot);
    axisX->setLabelFormat("%.0f");
    axisY->setLabelFormat("%g");
    plot->addAxis(axisX, Qt::AlignBottom);
    plot->addAxis(axisY, Qt::AlignLeft);
    curve->attachAxis(axisX);
    curve->attachAxis(axisY);
    plotView = new QChartView(plot, this);  // owns the chart
    plotView->setObjectName("plotView");
}

void OutputNumerical::control()
{
    connect(&session, &LiveSession::measurementProvided, this, &OutputNumerical::updateGraph);
    connect(&session, &LiveSession::measurementNotUpdated, this, &OutputNumerical::markNotUpdated);
    // The count goes on between the provider's ticks too, and after a logout has stopped them.
    connect(notUpdatedTimer, &QTimer::timeout, this, &OutputNumerical::showNotUpdated);
    connect(outputDropDown->dropDown, &QComboBox::currentIndexChanged, this, &OutputNumerical::outputSelectionChange);
    connect(applyButton, &QPushButton::clicked, this, &OutputNumerical::on_MinMaxButton_clicked);
    connect(restoreButton, &QPushButton::clicked, this, &OutputNumerical::on_RestoreButton_clicked);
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
    styleValuesNote(boostNoteLabel, Defines::colors[1]);
    // One line, short enough for the values' width in every language: its height never changes.
    styleValuesNote(notUpdatedLabel, Defines::colors[3]);
    auto* values = new QVBoxLayout(reportedValuesGroup);
    values->addWidget(notUpdatedLabel);
    values->addWidget(boostNoteLabel);
    values->addWidget(numericalDataLabels);
    deviceInformationGroup->setFont(font);
    deviceInformationGroup->setStyleSheet(groupStyle("9.5pt"));
    (new QVBoxLayout(deviceInformationGroup))->addWidget(numericalParamLabels);
    // Folded away until asked for: the values and their graph are what must be seen together
    // on a laptop's screen; the device information is looked up now and then.
    deviceInformationGroup->setCheckable(true);
    deviceInformationGroup->setChecked(false);
    numericalParamLabels->hide();
    connect(deviceInformationGroup, &QGroupBox::toggled, numericalParamLabels, &QWidget::setVisible);

    // The values at the left, the graph of one of them beside them, the device information below.
    auto* grid = new QGridLayout(this);
    grid->addLayout(header, 0, 0, 1, 2);
    grid->addWidget(reportedValuesGroup, 1, 0, Qt::AlignTop);
    grid->addWidget(deviceInformationGroup, 2, 0, 1, 2);
    grid->setColumnStretch(1, 1);

    // The buttons sit below the range fields, at the right: beside them the graph's column would
    // be too wide for a laptop's screen.
    buttonGroup->setStyleSheet("QGroupBox { border: none; }");
    auto* buttons = new QHBoxLayout(buttonGroup);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch();
    buttons->addWidget(applyButton);
    buttons->addWidget(restoreButton);
    for (QPushButton* button : {applyButton, restoreButton})
        button->setStyleSheet(ButtonStyles::action());
    auto* controls = new QHBoxLayout;
    controls->addWidget(outputDropDown);
    controls->addWidget(minLineLabel);
    controls->addWidget(maxLineLabel);
    auto* graph = new QVBoxLayout;
    graph->addLayout(controls);
    graph->addWidget(buttonGroup);

    QFont tickFont = axisX->labelsFont();
    tickFont.setPixelSize(tickPixelSize);
    axisX->setLabelsFont(tickFont);
    axisY->setLabelsFont(tickFont);
    QPen pen = curve->pen();
    pen.setColor(QColor(Defines::colors[1]));
    curve->setPen(pen);
    axisX->setRange(1, 2);
    axisY->setRange(AnalogMinMax::fallback.min, AnalogMinMax::fallback.max);
    // The graph only shows: no context menu, no rubber band, no panning or zooming.
    plotView->setContextMenuPolicy(Qt::NoContextMenu);
    plotView->setRubberBand(QChartView::NoRubberBand);
    plotView->setInteractive(false);
    // Room for the title and the axis labels, which the chart would otherwise shorten to dots;
    // on a small screen the page scrolls instead.
    plotView->setMinimumHeight(plotMinimumHeight);
    graph->addWidget(plotView, 1);
    grid->addLayout(graph, 1, 1);
    grid->setRowStretch(1, 1);
}

void OutputNumerical::set_windows_instances(QWidget* menu, QWidget* loginpage, QWidget* validation, QWidget* infopage)
{
    menu_ = menu;
    loginpage_ = loginpage;
    validation_ = validation;
    infopage_ = infopage;
}

bool OutputNumerical::deviceInformationShown() const { return deviceInformationGroup->isChecked(); }

void OutputNumerical::showDeviceInformation(bool shown) { deviceInformationGroup->setChecked(shown); }

void OutputNumerical::update_text()
{
    translate_texts();
    fill_value_list();
}

void OutputNumerical::translate_texts()
{
    reportedValuesGroup->setTitle(langua.translate("REPORTEDVALUES"));
    boostNoteLabel->setText(langua.translate("InfoBoostOutput"));
    deviceInformationGroup->setTitle(langua.translate("DEVICEINFORMATION"));
    numericalDataLabels->update_text();
    numericalParamLabels->update_text();
    showNotUpdated();
    outputDropDown->label->setText(langua.translate("GraphicalOutput"));
    outputDropDown->dropDown->setAccessibleDescription(outputDropDown->label->text());
    minLineLabel->label->setText(langua.translate("Minimum") + ":");
    maxLineLabel->label->setText(langua.translate("Maximum") + ":");
    applyButton->setText(langua.translate("Apply"));
    restoreButton->setText(langua.translate("RestoreDefaultValues"));
    plotView->setAccessibleName(langua.translate("Graph"));
    describe_plot();
}

void OutputNumerical::fill_value_list()
{
    // Refilling selects the first value again: one selection change, not one per step.
    {
        const QSignalBlocker quiet(outputDropDown->dropDown);
        outputDropDown->dropDown->clear();
        outputDropDown->dropDown->addItems(langua.translate(Defines::outputValues));
        outputDropDown->dropDown->setCurrentIndex(0);
    }
    outputSelectionChange();
}

// ---------------------------------------------------------------------------------------------
// Snapshots

void OutputNumerical::updateGraph(const MeasurementSnapshot& data)
{
    lastSnapshotTime_ = QDateTime::currentDateTime();
    clearNotUpdated();
    setData(data.DataDict, data.ParamDict);
}

void OutputNumerical::markNotUpdated()
{
    if (notUpdatedSince_)
        return;  // the timer counts on
    notUpdatedSince_ = QDateTime::currentDateTime();
    for (QWidget* block : {static_cast<QWidget*>(numericalDataLabels), static_cast<QWidget*>(numericalParamLabels)}) {
        auto* effect = new QGraphicsOpacityEffect(block);
        effect->setOpacity(notUpdatedOpacity);
        block->setGraphicsEffect(effect);  // replaces and deletes an earlier one
    }
    notUpdatedLabel->show();
    showNotUpdated();
    notUpdatedTimer->start();
}

void OutputNumerical::clearNotUpdated()
{
    if (!notUpdatedSince_)
        return;
    notUpdatedSince_.reset();
    notUpdatedTimer->stop();
    numericalDataLabels->setGraphicsEffect(nullptr);
    numericalParamLabels->setGraphicsEffect(nullptr);
    notUpdatedLabel->hide();
    showNotUpdated();
}

void OutputNumerical::showNotUpdated()
{
    if (!notUpdatedSince_) {
        // Hidden, the line keeps a text as long as the one it will show, so that the place it
        // keeps is the place it needs and the values do not move when it appears.
        notUpdatedLabel->setText(
            PlaceholderText::fill(langua.translate("WarnValuesNotUpdated"), {QStringLiteral("00:00:00"), "000"}));
        return;
    }
    // Counted from the values shown, or, before any, from the first second that brought none.
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime from = lastSnapshotTime_.value_or(*notUpdatedSince_);
    const QString seconds = QString::number(std::max<qint64>(0, from.secsTo(now)));
    notUpdatedLabel->setText(lastSnapshotTime_
                                 ? PlaceholderText::fill(langua.translate("WarnValuesNotUpdated"),
                                                         {lastSnapshotTime_->toString("HH:mm:ss"), seconds})
                                 : PlaceholderText::fill(langua.translate("WarnNoValuesYet"), {seconds}));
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

void OutputNumerical::apply_markers(int position)
{
    QLabel* label = numericalDataLabels->valuesLabels[position];
    bool ok = false;
    const double shown = label->text().toDouble(&ok);
    if (!ok)
        return;  // already a marker
    const long long t = static_cast<long long>(std::trunc(shown));
    const QString& key = Defines::outputValues[position];
    if (key == "H2") {
        if (t == -1)
            label->setText(notAvailable);
    } else if (key == "N2" || key == "MN") {
        if (t == -1 || t == 0)
            label->setText(notAvailable);
    } else if (key == "O2" || key == "H2S") {
        if (t == -1)
            label->setText(notAvailable);
    }
}

void OutputNumerical::setData(const SnapshotMap& DataDict, const SnapshotMap& ParamDict)
{
    const SnapshotValue* unit = ParamDict.find("Unit");
    if (unit && std::holds_alternative<long long>(*unit))
        unit_code = int(std::get<long long>(*unit));
    if (ParamDict.find("Status1Register"))
        boostNoteLabel->setVisible(statusCharSet(ParamDict, "Status1Register", status1BoostPosition));

    for (int i = 0; i < Defines::outputValues.size(); ++i) {
        const SnapshotValue* value = DataDict.find(Defines::outputValues[i]);
        if (!value)
            continue;  // the validation value set has no O2 and H2S: they keep their texts
        numericalDataLabels->valuesLabels[i]->setText(value_text(i, *value, unit_code));
        apply_markers(i);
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
        numericalDataLabels->valuesLabels[co2]->setText(notAvailable);
    }
    graph_step(DataDict, ParamDict);
}

// ---------------------------------------------------------------------------------------------
// Graph

bool OutputNumerical::read_analog_min_max_csv(const QString& path)
{
    QString error;
    if (analogMinMax.read_analog_min_max_csv(path, &error))
        return true;
    custom_print(PlaceholderText::fill(langua.translate("ErrPlotRangeTable"), {path + " (" + error + ")"}));
    return false;
}

AnalogMinMax::Range OutputNumerical::get_analog_min_max(const QString& key, const SnapshotMap& ParamDict) const
{
    return table_range(key, ParamDict).value_or(AnalogMinMax::fallback);
}

std::optional<AnalogMinMax::Range> OutputNumerical::plotRange() const
{
    if (!plotMinValue || !plotMaxValue)
        return std::nullopt;
    return AnalogMinMax::Range{*plotMinValue, *plotMaxValue};
}

std::optional<AnalogMinMax::Range> OutputNumerical::table_range(const QString& key, const SnapshotMap& ParamDict) const
{
    const SnapshotValue* reference = ParamDict.find("ReferenceConditions");
    const SnapshotValue* unit = ParamDict.find("Unit");
    if (!reference || !unit || !std::holds_alternative<QString>(*reference)
        || !std::holds_alternative<long long>(*unit))
        return std::nullopt;
    const long long code = std::get<long long>(*unit);
    return analogMinMax.find(key, std::get<QString>(*reference), code >= 1 && code <= 4 ? int(code) : 0);
}

void OutputNumerical::graph_step(const SnapshotMap& DataDict, const SnapshotMap& ParamDict)
{
    const int position = outputDropDown->dropDown->currentIndex();
    if (position < 0 || position >= Defines::outputValues.size())
        return;
    const QString& key = Defines::outputValues[position];
    if (!plotMinValue || !plotMaxValue) {
        const std::optional<AnalogMinMax::Range> found = table_range(key, ParamDict);
        const AnalogMinMax::Range range = found.value_or(AnalogMinMax::fallback);
        minLineLabel->lineEdit->setText(limitText(range.min, found.has_value()));
        maxLineLabel->lineEdit->setText(limitText(range.max, found.has_value()));
        plotMinValue = range.min;
        plotMaxValue = range.max;
        set_y_range(range.min, range.max, defaultMargin);
    }
    const SnapshotValue* value = DataDict.find(key);
    if (!value)
        return;
    // Integers are the device's markers (O2, H2S); a value that is no finite number has no place
    // on the axis and adds no point.
    double y = NAN;
    if (const auto* real = std::get_if<double>(value))
        y = *real;
    else if (const auto* whole = std::get_if<long long>(value))
        y = double(*whole);
    if (std::isfinite(y))
        series.append(GraphSeries::graphValue(position, y, unit_code, *plotMinValue, *plotMaxValue));
    // A selection change or an applied configuration starts the curve afresh.
    if (client.take_graph_reset())
        series.clear();

    // One replace per snapshot: the chart lays the curve out once.
    curve->replace(series.points());
    if (series.size() > 0) {
        const double first = series.points().first().x();
        axisX->setRange(first, std::max(series.points().last().x(), first + 1));
    }
}

void OutputNumerical::set_y_range(double min, double max, double margin)
{
    const double room = (max - min) * margin;
    axisY->setRange(min - room, max + room);
    describe_plot();
}

void OutputNumerical::describe_plot()
{
    // What a screen reader says about the graph: the value drawn and its range.
    const QString shown = plot->title();
    if (!plotMinValue || !plotMaxValue) {
        plotView->setAccessibleDescription(shown);
        return;
    }
    plotView->setAccessibleDescription(PlaceholderText::fill(
        langua.translate("PlotDescription"), {shown, minLineLabel->lineEdit->text(), maxLineLabel->lineEdit->text()}));
}

void OutputNumerical::outputSelectionChange()
{
    plot->setTitle(outputDropDown->dropDown->currentText());
    client.request_graph_reset();
    plotMinValue.reset();
    plotMaxValue.reset();
    describe_plot();
}

bool OutputNumerical::isNumeric(const QString& text)
{
    static const QRegularExpression decimal(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    return decimal.match(text).hasMatch();
}

void OutputNumerical::on_MinMaxButton_clicked()
{
    sleep_x_msec(applyButton, int(buttonLock_.count()), langua.translate("ApplyingValues"));
    const QString minText = minLineLabel->lineEdit->text();
    const QString maxText = maxLineLabel->lineEdit->text();
    if (!isNumeric(minText) || !isNumeric(maxText)) {
        custom_print(langua.translate("WarnPlotNum"));
        return;
    }
    const double min = minText.toDouble();
    const double max = maxText.toDouble();
    if (min >= max) {
        custom_print(langua.translate("WarnPlotMin"));
        return;
    }
    // Points already drawn keep their values; the new range clamps the ones that follow.
    plotMinValue = min;
    plotMaxValue = max;
    set_y_range(min, max, applyMargin);
    custom_print(PlaceholderText::fill(langua.translate("InfoPlotMinMax"), {minText, maxText}));
}

void OutputNumerical::on_RestoreButton_clicked()
{
    sleep_x_msec(restoreButton, int(buttonLock_.count()), langua.translate("ApplyingValues"));
    custom_print(langua.translate("InfoSettingDefaultMinMax"));
    // The next snapshot looks the default up again; the curve stays.
    plotMinValue.reset();
    plotMaxValue.reset();
}

// ---------------------------------------------------------------------------------------------
// Login state and lifecycle

void OutputNumerical::updateLoginInfo(const QString& text) { loginInfoLabel->setText(text); }

void OutputNumerical::closeEvent(QCloseEvent* event)
{
    session.stopMeasurements();
    client.disconnect();
    for (const QPointer<QWidget>& page : {menu_, loginpage_, validation_, infopage_}) {
        if (page)
            page->close();
    }
    event->accept();
}
