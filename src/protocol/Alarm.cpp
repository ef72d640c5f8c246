/*
 * Builds the request texts for alarms, the event counter, digital outputs and mapping, and
 * describes the replies to the reads. The builders only join prefix, address, command and values;
 * they check nothing, so a value of the wrong width goes out as given. The reply functions combine
 * patterns with | where several shapes are accepted. Limits and mapping values share
 * signedValuePatterns, so a change there alters what both accept.
 */
#include "protocol/Alarm.h"

#include "protocol/Analog.h"

namespace zr::protocol {

QString ReadHighAlarm(const QString& aa) { return "@" + aa + "RH"; }

QString ReadLowAlarm(const QString& aa) { return "@" + aa + "RL"; }

QString SetHighAlarm(const QString& aa, const QString& value) { return "@" + aa + "HI" + value; }

QString SetLowAlarm(const QString& aa, const QString& value) { return "@" + aa + "LO" + value; }

QString EnableMomentaryAlarm(const QString& aa) { return "@" + aa + "EAM"; }

QString EnableLatchAlarm(const QString& aa) { return "@" + aa + "EAL"; }

QString DisableAlarm(const QString& aa) { return "@" + aa + "DA"; }

QString ReadDioAlarmState(const QString& aa) { return "@" + aa + "DI"; }

QString ReadEventCounter(const QString& aa) { return "@" + aa + "RE"; }

QString ClearEventCounter(const QString& aa) { return "@" + aa + "CE"; }

QString SetLedValueZ(const QString& aa, const QString& value) { return "$" + aa + "Z" + value; }

QString SetDigitalOutputPair(const QString& aa, const QString& code) { return "@" + aa + "DO" + code; }

QString ReadPowerOnSafeDo(const QString& aa) { return "~" + aa + "4"; }

QString SetPowerOnSafeDo(const QString& aa, const QString& powerOn, const QString& safe)
{
    return "~" + aa + "5" + powerOn + safe;
}

namespace {

QString mappingPrefix(MappingForm form) { return form == MappingForm::At ? "@" : "$"; }

}  // namespace

QString ReadMappingSource(const QString& aa, MappingForm form)
{
    // The digit depends on the form: address "01" gives "$013" or "@016". In the At form the same
    // digit also sets, so only the missing values make this a read.
    return mappingPrefix(form) + aa + (form == MappingForm::At ? "6" : "3");
}

QString ReadMappingTarget(const QString& aa, MappingForm form)
{
    return mappingPrefix(form) + aa + (form == MappingForm::At ? "7" : "5");
}

QString ReadMappingEnable(const QString& aa, MappingForm form) { return mappingPrefix(form) + aa + "A"; }

QString SetMappingEnable(const QString& aa, bool on, MappingForm form)
{
    return mappingPrefix(form) + aa + "A" + (on ? "1" : "0");
}

QString SetMappingSource(const QString& aa, const QString& low, const QString& high, MappingForm form)
{
    // Both forms set with 6. With both values empty, the At form would equal its read request.
    return mappingPrefix(form) + aa + "6" + low + high;
}

QString SetMappingTarget(const QString& aa, const QString& low, const QString& high, MappingForm form)
{
    return mappingPrefix(form) + aa + "7" + low + high;
}

ReplyForm AlarmLimitReply()
{
    ReplyForm form;
    for (const QString& value : signedValuePatterns())
        form = form | ReplyForm::withAddress(value);
    return form;
}

ReplyForm EventCounterReply() { return ReplyForm::withAddress(QStringLiteral("99999")); }

ReplyForm DioAlarmStateReply() { return ReplyForm::withAddress(QStringLiteral("9XXXX")); }

ReplyForm PowerOnSafeDoReply()
{
    // Each value may be blank on its own, so the loops accept four combinations, among them hex
    // digits followed by two blanks.
    const QString values[] = {QStringLiteral("XX"), QStringLiteral("  ")};
    ReplyForm form;
    for (const QString& powerOn : values)
        for (const QString& safe : values)
            form = form | ReplyForm::withAddress(powerOn + safe);
    return form;
}

ReplyForm MappingValuesReply()
{
    ReplyForm form;
    // The two values may have their points in different places, so five patterns for each give 25
    // combinations.
    for (const QString& low : signedValuePatterns())
        for (const QString& high : signedValuePatterns())
            form = form | ReplyForm::withAddress(low + high);
    return form;
}

ReplyForm MappingEnableReply() { return ReplyForm::withAddress(QStringLiteral("9")); }

}  // namespace zr::protocol
