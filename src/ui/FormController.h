#pragma once

// What the kit's drop-downs and edit lines report user input to: the configuration form, or a
// panel inside it (the analog output block) whose own controller is the form.
class FormController {
public:
    virtual ~FormController() = default;

    // Enables or disables the form's Apply button.
    virtual void setAbleButton(bool enable) = 0;

    // True only for the configuration form itself; a panel answers false.
    virtual bool isConfigurationForm() const { return false; }

    // The controller that holds this one (the form around a panel); null for the form.
    virtual FormController* parentController() const { return nullptr; }

    // The analog output block enables its 4 mA / 20 mA fields when the user picks a manual range.
    virtual void setAnalogMinMaxEnabled(bool enabled) { (void)enabled; }
};
