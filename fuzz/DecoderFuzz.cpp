// libFuzzer target: any input becomes a 300-register image (missing bytes are zero) and one byte
// of mode flags; the decoder must neither crash nor hit undefined behaviour on it.
#include "MeasurementDecoder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

// A real as text, so that two NaN results compare equal.
QString text(double value) { return QString::number(value, 'g', 17); }

QString describe(const SnapshotMap& map)
{
    QString out;
    for (const auto& [key, value] : map) {
        out += key + '=';
        if (const auto* real = std::get_if<double>(&value))
            out += text(*real);
        else if (const auto* integer = std::get_if<long long>(&value))
            out += QString::number(*integer);
        else
            out += std::get<QString>(value);
        out += ';';
    }
    return out;
}

// Everything a decode hands over, as text.
QString describe(const DecodeResult& result)
{
    QStringList out{result.error,
                    result.warnings.join('|'),
                    result.tcId.value_or("-"),
                    result.serialNumber.value_or("-"),
                    result.hardwareKeyword.value_or("-"),
                    result.boardId.value_or("-"),
                    QString::number(result.passwordResult.value_or(-1))};
    if (result.snapshot)
        out << describe(result.snapshot->DataDict) << describe(result.snapshot->ParamDict)
            << describe(result.snapshot->ZelRawDict);
    if (result.flags)
        out << QString("%1%2%3%4%5")
                   .arg(result.flags->sensorBoosting)
                   .arg(result.flags->CO2Zeroed)
                   .arg(result.flags->CO2Spanned)
                   .arg(result.flags->CH4Zeroed)
                   .arg(result.flags->CH4Spanned);
    if (result.inputs)
        out << text((*result.inputs)[0]) << text((*result.inputs)[1]) << text((*result.inputs)[2]);
    if (const auto& s = result.settings) {
        out << s->system_time << s->system_date << s->correlative_model << s->reference_condition
            << s->Nimbo_modbus_addr << s->mov_avg_Modbus << s->mov_avg_analog << s->analog_output << text(s->analog_min)
            << text(s->analog_max) << s->mn_model << s->Nimbo_serial_ID_str << s->fv_str;
        for (const long long n :
             {s->measurement_unit, s->mov_avg_Modbus_count, s->mov_avg_analog_count, s->min_DAC, s->max_DAC,
              s->available_models, s->custom_models, s->avg_granularity, s->flags1, s->flags2})
            out << QString::number(n);
    }
    return out.join('\n');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RegisterImage image{};
    const size_t imageBytes = std::min(size, image.size() * 2);
    for (size_t i = 0; i < imageBytes; ++i)
        image[i / 2] |= uint16_t(data[i] << (i % 2 ? 0 : 8));  // Modbus byte order: high byte first
    const uint8_t mode = size > image.size() * 2 ? data[image.size() * 2] : 0;

    DecodeContext context;
    context.settingsRefreshed = (mode & 2) != 0;
    context.hardwareModelNames = {"Base", "Hydrogen", "Carbon", "Wide"};
    if (mode & 4)
        context.translate = [](const QString& keyword) { return keyword + "!"; };
    const DecodeResult result = MeasurementDecoder::decode(image, (mode & 1) != 0, context);
    // A stopped decode hands over nothing; a complete one always has both maps.
    if (result.error.isEmpty() != result.snapshot.has_value())
        __builtin_trap();
    if (result.snapshot && (result.snapshot->DataDict.empty() || result.snapshot->ParamDict.size() != 24))
        __builtin_trap();
    // A poller decodes into the result of the previous input, with the texts kept from it: it must
    // come out as a fresh decode.
    static DecodeResult reused;
    static DecoderTextCache kept;
    MeasurementDecoder::decode(image, (mode & 1) != 0, context, reused, kept);
    if (describe(reused) != describe(result))
        __builtin_trap();
    return 0;
}
