#pragma once
#include "AnalogMinMax.h"
#include "GraphSeries.h"
#include "ImagePath.h"
#include "MeasurementSnapshot.h"

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <chrono>
#include <optional>

class Client;
class DropDownLabel;
class LineLabel;
class QChart;
class QChartView;
class QLineSeries;
class QPushButton;
class QValueAxis;
class Language;
class Logos;
class NumericalData;
class LiveSession;
class NumericalParam;
class QGroupBox;
class QLabel;
class QTimer;

// The Output tab: the live values with their units, the device information and the graph of one
// chosen value, as the live session hands them over.
class OutputNumerical : public QWidget {
    Q_OBJECT
public:
    // `buttonLock`: how long Apply and Restore stay locked; tests shorten it.
    OutputNumerical(Client& client, LiveSession& session, QWidget* parent = nullptr,
                    std::chrono::milliseconds buttonLock = std::chrono::milliseconds(3000));
    ~OutputNumerical() override;

    void set_windows_instances(QWidget* menu, QWidget* loginpage, QWidget* validation, QWidget* infopage);
    void update_text();

    // Whether the device information below the values and the graph is unfolded.
    bool deviceInformationShown() const;
    void showDeviceInformation(bool shown);

    // Text of a measured value at a position of Defines::outputValues, before the marker rules.
    static QString value_text(int position, const SnapshotValue& value, int unitCode);
    // Text of a device-information value as the snapshot carries it.
    static QString param_text(const SnapshotValue& value);

    // GUI thread slots.
    void updateGraph(const MeasurementSnapshot& data);
    // A second without a complete poll: the values shown are marked as old until the next
    // snapshot.
    void markNotUpdated();
    bool valuesMarkedNotUpdated() const { return notUpdatedSince_.has_value(); }
    void setData(const SnapshotMap& DataDict, const SnapshotMap& ParamDict);
    void updateLoginInfo(const QString& text);

    // Graph controls.
    void outputSelectionChange();
    void on_MinMaxButton_clicked();
    void on_RestoreButton_clicked();

    // True for a complete decimal number with a point: no exponent, no lone sign, not empty.
    static bool isNumeric(const QString& text);
    static double cappValue(double value, double min, double max) { return GraphSeries::cappValue(value, min, max); }
    // Reads the range table, replacing the one held; a missing or unreadable file is reported on
    // the console and leaves every value with the fallback range.
    bool read_analog_min_max_csv(const QString& path = ImagePath::file("AnalogMinMax.csv"));
    // Default range of a value key under the snapshot's reference condition and unit code.
    AnalogMinMax::Range get_analog_min_max(const QString& key, const SnapshotMap& ParamDict) const;
    // The range the graph clamps to, the applied one or the one looked up for the first snapshot;
    // none after a selection change or Restore until the next snapshot.
    std::optional<AnalogMinMax::Range> plotRange() const;

    // The points the graph keeps at most: an hour of snapshots.
    static constexpr int maxNbValues = 3600;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void geometry();
    void control();
    void appearance();
    void apply_markers(int position);
    void translate_texts();
    void fill_value_list();
    std::optional<AnalogMinMax::Range> table_range(const QString& key, const SnapshotMap& ParamDict) const;
    void graph_step(const SnapshotMap& DataDict, const SnapshotMap& ParamDict);
    void set_y_range(double min, double max, double margin);
    void describe_plot();
    void showNotUpdated();
    void clearNotUpdated();

    Client& client;
    LiveSession& session;
    Language& langua;
    const Logos& logos;

    QLabel* companyLogoLabel = nullptr;
    QLabel* loginInfoLabel = nullptr;
    QLabel* boostNoteLabel = nullptr;   // shown while the sensor boosts
    QLabel* notUpdatedLabel = nullptr;  // shown while the values are not current
    QTimer* notUpdatedTimer = nullptr;  // counts the seconds on while no snapshot comes
    QLabel* deviceLabel = nullptr;
    QGroupBox* reportedValuesGroup = nullptr;
    QGroupBox* deviceInformationGroup = nullptr;
    NumericalData* numericalDataLabels = nullptr;
    NumericalParam* numericalParamLabels = nullptr;

    DropDownLabel* outputDropDown = nullptr;
    LineLabel* minLineLabel = nullptr;
    LineLabel* maxLineLabel = nullptr;
    QGroupBox* buttonGroup = nullptr;
    QPushButton* applyButton = nullptr;
    QPushButton* restoreButton = nullptr;
    QChartView* plotView = nullptr;
    QChart* plot = nullptr;
    QLineSeries* curve = nullptr;
    QValueAxis* axisX = nullptr;
    QValueAxis* axisY = nullptr;

    const bool graph_limited_point = true;
    GraphSeries series{maxNbValues, graph_limited_point};  // the points drawn
    std::optional<double> plotMinValue;
    std::optional<double> plotMaxValue;
    AnalogMinMax analogMinMax;
    const std::chrono::milliseconds buttonLock_;

    // GUI thread only.
    std::optional<QDateTime> lastSnapshotTime_;  // when the values shown arrived; none before the first
    std::optional<QDateTime> notUpdatedSince_;   // the first second without a snapshot, while marked
    int unit_code = 1;  // the last unit code a snapshot carried; the unit labels start with code 1

    QPointer<QWidget> menu_;
    QPointer<QWidget> loginpage_;
    QPointer<QWidget> validation_;
    QPointer<QWidget> infopage_;
};
