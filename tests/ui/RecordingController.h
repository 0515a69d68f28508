#pragma once
#include "FormController.h"

#include <vector>

// Our own controller interface, implemented the simplest way: it records what the kit asks of it.
class RecordingController : public FormController {
public:
    explicit RecordingController(bool form, FormController* parent = nullptr) : form(form), parent(parent) { }

    void setAbleButton(bool enable) override { ableCalls.push_back(enable); }
    bool isConfigurationForm() const override { return form; }
    FormController* parentController() const override { return parent; }
    void setAnalogMinMaxEnabled(bool enabled) override { analogCalls.push_back(enabled); }

    std::vector<bool> ableCalls;
    std::vector<bool> analogCalls;

private:
    bool form;
    FormController* parent;
};
