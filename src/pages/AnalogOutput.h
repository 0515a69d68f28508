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

    // True while the manual range is chosen: the 4 mA field is both usable and shown.
    bool customBounds() const;

    // FormController: the fields report to the form.
    void setAbleButton(bool enable) override;
    FormController* parentController() const override { return form_; }
    void setAnalogMinMaxEnabled(bool enabled) override;
    // Shows the two manual values for a manual range only.
    void showMinMax(bool shown);

    DropDownLabel* analogOutputDropDown = nullptr;
    DropDownLabel* analogCheckDropDown = nullptr;
    LineLabel* analogMin = nullptr;
    LineLabel* analogMax = nullptr;

private:
    void geometry();
    void appearance();
    void fillParameters();
    void fillRanges();

    FormController* form_;
};
