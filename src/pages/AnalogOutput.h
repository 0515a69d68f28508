#pragma once
#include "FormController.h"

#include <QString>
#include <QWidget>

class DropDownLabel;
class LineLabel;

// The 4-20 mA output block of the configuration form: the quantity on the output, the device's
// default range or a manual one, and the manual values at 4 mA and 20 mA. The form fills it from
// the device and sends it with the rest of the configuration.
class AnalogOutput : public QWidget, public FormController {
    Q_OBJECT
public:
    // `form` is the configuration form, which the block's fields report user input to.
    explicit AnalogOutput(FormController* form, QWidget* parent = nullptr);

    void update_text();

    // The chosen parameter's place in the list.
    int parameter() const;
    // Shows the device's parameter (the read-back).
    void showParameter(int index);
    // The chosen range: 0 the device's default, 1 manual.
    int range() const;
    QString min() const;
    QString max() const;
    void setMin(const QString& text);
    void setMax(const QString& text);
    // Whether the user can change the value at 4 mA (or 20 mA) now.
    bool minEditable() const;
    bool maxEditable() const;
    // True while the manual range is chosen: the 4 mA field is both usable and shown.
    bool customBounds() const;
    // The fields, for the form to mark the ones the device did not fill.
    QWidget* parameterField() const;
    QWidget* minField() const;
    QWidget* maxField() const;

    // FormController: the fields report to the form.
    void setAbleButton(bool enable) override;
    FormController* parentController() const override { return form_; }
    void setAnalogMinMaxEnabled(bool enabled) override;
    // Shows the two manual values for a manual range only.
    void showMinMax(bool shown);

signals:
    // The user picked an entry of the parameter list, or of the range list.
    void parameterChosen();
    void rangeChosen();
    // The range shown changed, by the user or by a refill.
    void rangeChanged();
    // The user typed in the value at 4 mA, or at 20 mA.
    void minEdited();
    void maxEdited();

private:
    void geometry();
    void control();
    void appearance();
    void fillParameters();
    void fillRanges();

    DropDownLabel* analogOutputDropDown = nullptr;
    DropDownLabel* analogCheckDropDown = nullptr;
    LineLabel* analogMin = nullptr;
    LineLabel* analogMax = nullptr;
    FormController* form_;
};
