// Request routing: the request log, the mobile login and its 12-hour rule, the relay's login
// answers, the folder rule and the hand-off of data requests to a clsClient.
#include "frmTessarinMobileClient.h"

#include "EngineSupport.h"
#include "HandlingScope.h"
#include "ServerText.h"
#include "clsClient.h"
#include "clsSetup.h"
#include "core/RuntimeError.h"
#include "core/WholeNumber.h"
#include "store/UserSettings.h"
#include "clock/Clock.h"

#include <QFileInfo>
#include <QScopeGuard>

using platform::JsonObject;
using platform::RuntimeError;
using namespace server_text;

namespace {

// One refusal text serves both the expired or missing login of a listening connection and the
// unbound or mismatched relay connection, so the peer cannot tell these cases apart.
const QString kNotLoggedIn = QStringLiteral("Login Time expired or you are not logged in.");

// A member read as a 16-bit integer: empty is 0, a number is rounded, other text (a
// non-finite number's text included) is a run-time error.
qint16 IntegerOf(const JsonObject& object, const QString& name)
{
    const QString text = object.StringOf(name).trimmed();
    // Blank or whitespace-only text reads as 0, so a reply without "Status" counts as a rejection
    // in HandleServerLoginReply.
    if (text.isEmpty())
        return 0;
    return platform::Integer16(platform::NumberFromText(text));
}

// The number of hour boundaries between two times on the wall clock.
qint64 HoursBetween(const QDateTime& from, const QDateTime& to)
{
    // Minutes are ignored. For example, 10:59 to 11:01 counts 1, and 09:00 on one day to 08:59 on
    // the next counts 24 - 1 = 23. A login made at 10:59 therefore fails the 12-hour rule from
    // 22:00 on the same day, which is only 11 hours and one minute later.
    return from.date().daysTo(to.date()) * 24 + (to.time().hour() - from.time().hour());
}

}  // namespace

// Every error caught on the request path is answered this way, not only JSON parse errors. When
// markClose is set, the slot's action becomes "Close" before the reply is queued.
void frmTessarinMobileClient::SendFormatError(qint16 slot, const QString& action, const QString& mobileNo, long number,
                                              const QString& description, bool markClose)
{
    if (markClose)
        ClientActions.insert(slot, QStringLiteral("Close"));
    SendReply(slot, clsClient::ReplyText(action, mobileNo, 0,
                                         QStringLiteral("Not a proper JSON Format.") + kCrLf + QStringLiteral("Err No.")
                                             + QString::number(number) + QStringLiteral(" - ") + description));
}

// The order is: parse, record the action, log the request, then either handle a login or run the
// admission checks and hand the request to clsClient. Every check that refuses sends its own reply
// and returns early, so no response is logged for it.
void frmTessarinMobileClient::ProcessRequest(qint16 slot, const QString& text)
{
    HandlingScope scope(this);
    try {
        JsonObject request;
        // Malformed text throws here, before anything is logged, and ends in a format error that
        // does not mark the slot for closing.
        request.Load(text);
        const QString action = GetRequestAction(slot, request);
        // A requestID below 1 means no row was written; the update further down is skipped in that
        // case.
        const qint32 requestID = Setup->InsertRequest(m_tcp->RemoteHostIP(slot), text, request, true);
        // The request's row waits for its reply, on every way out of here.
        const auto handled = qScopeGuard([this, requestID] { Setup->RequestHandled(requestID); });
        QByteArray reply;  // the engine's, in UTF-8; the replies sent on the way are not logged as the response
        // The comparison ignores case. On a relay slot, a Login is the remote server's answer to
        // our own login; on a listening slot, it is a mobile asking to log in. Neither branch
        // fills reply, so the logged response stays empty.
        if (action.toUpper() == QStringLiteral("LOGIN")) {
            if (IsRelaySlot(slot))
                HandleServerLoginReply(slot, request);
            else
                HandleMobileLogin(slot, request);
        } else {
            // Admission comes before the folder rule, so an unknown session is refused without its
            // folder ever being looked at.
            if (IsRelaySlot(slot)) {
                if (!CheckRelayRequest(slot, request))
                    return;
            } else if (!CheckLoginSession(slot, request)) {
                return;
            }
            if (!ValidateRequest(slot, request))
                return;
            // This is needed again because CheckLoginSession overwrites the slot's action with
            // "Login" when it admits a request.
            ClientActions.insert(slot, action);
            {
                // A fresh clsClient answers each request. Its block ends before the reply is sent,
                // so the client is destroyed first.
                clsClient client;
                client.lTestingMode = m_testingMode;
                client.Setup = Setup.get();
                reply = client.Answer(request);
            }
            SendUtf8Reply(slot, reply);
        }
        if (requestID >= 1)
            Setup->UpdateRequestUtf8(requestID, reply);
    } catch (const RuntimeError& e) {
        // The scope guard still marks the request handled while these handlers run. The connection
        // is not marked for closing.
        SendFormatError(slot, QString(), QString(), e.Number(), e.Description(), false);
    } catch (const std::exception& e) {
        SendFormatError(slot, QString(), QString(), 0, QString::fromLocal8Bit(e.what()), false);
    }
}

QString frmTessarinMobileClient::GetRequestAction(qint16 slot, const JsonObject& request)
{
    const QString action = request.StringOf(QStringLiteral("Action"));
    // This is recorded even when "Action" is absent, so the slot's last action always reflects the
    // latest request.
    ClientActions.insert(slot, action);
    return action;
}

// --- listening mode: the mobile's login ------------------------------------------------------

void frmTessarinMobileClient::HandleMobileLogin(qint16 slot, const JsonObject& request)
{
    // These are declared outside the try so the rejection path below can still name the mobile and
    // the reason.
    QString mobileNo;
    QString imeiNo;
    QString message;
    try {
        mobileNo = request.StringOf(QStringLiteral("MobileNo"));
        imeiNo = request.StringOf(QStringLiteral("IMEINo"));
        ShowEvent(QStringLiteral("Login Request Received for Mobile No.") + Shown(mobileNo) + QStringLiteral(" Client Index : ")
                  + QString::number(slot) + QStringLiteral(" IMEI No.") + Shown(imeiNo));
        // MobileIndexes keys are upper-cased, so "ab1" and "AB1" count as the same mobile. A
        // second login is refused even when it comes with the same IMEI number.
        if (GetTCPIndex(mobileNo) != 0) {
            message = QStringLiteral("Mobile No. is already connected.");
        } else if (CheckMobileNo(mobileNo, imeiNo)) {
            // Binding happens before the IMEI is registered and the session recorded, so the slot
            // carries its mobile number even if registration fails and only logs an event.
            m_tcp->SetTag(slot, mobileNo);
            MobileIndexes.insert(mobileNo.toUpper(), slot);
            ClientActions.insert(slot, QStringLiteral("Login"));
            RegisterIMEINo(mobileNo, imeiNo);
            RecordLoginSession(mobileNo, imeiNo);
            SendReply(slot, clsClient::ReplyText(QStringLiteral("Login"), mobileNo, 1, QStringLiteral("Success"),
                                                 {QStringLiteral("Android"), cAndroidVersion, QStringLiteral("iOS"), cIOSVersion}));
            ShowEvent(QStringLiteral("Login Accepted for Mobile No.") + Shown(mobileNo) + QStringLiteral(" Client Index : ")
                      + QString::number(slot));
            return;
        } else {
            message = QStringLiteral("Mobile Lock or Not Allowed or IMEI No. not registered.");
        }
    } catch (const RuntimeError& e) {
        message = QStringLiteral("Error No.") + platform::ErrorLine(e);
    } catch (const std::exception& e) {
        message = QStringLiteral("Error No.0-") + QString::fromLocal8Bit(e.what());
    }
    // All three refusals end here. The slot is marked "Close" before the reply, and the reply
    // still carries the app versions.
    ShowEvent(QStringLiteral("Login Rejected for Mobile No.") + Shown(mobileNo) + QStringLiteral(" Client Index : ")
              + QString::number(slot) + QStringLiteral(" Message : ") + Shown(message));
    ClientActions.insert(slot, QStringLiteral("Close"));
    SendReply(slot, clsClient::ReplyText(QStringLiteral("Login"), mobileNo, 0, message,
                                         {QStringLiteral("Android"), cAndroidVersion, QStringLiteral("iOS"), cIOSVersion}));
}

// The number must match exactly, unlike the upper-cased MobileIndexes. A true value in column 3
// excludes the row. A blank stored IMEI accepts any IMEI, which lets a mobile's first login
// register its number. Any one matching row is enough.
bool frmTessarinMobileClient::CheckMobileNo(const QString& pMobileNo, const QString& pIMEINo) const
{
    const platform::XArrayDB& mobiles = *xMobiles;
    for (int row = mobiles.LowerBound(1); row <= mobiles.UpperBound(1); ++row) {
        if (mobiles.Value(row, 0).toString() != pMobileNo || ValueIsTrue(mobiles.Value(row, 3)))
            continue;
        const QString stored = engine::TrimBlanks(mobiles.Value(row, 1).toString());
        if (stored.isEmpty() || stored == pIMEINo)
            return true;
    }
    return false;
}

qint16 frmTessarinMobileClient::GetTCPIndex(const QString& pMobileNo) const
{
    return MobileIndexes.value(pMobileNo.toUpper(), 0);
}

void frmTessarinMobileClient::RegisterIMEINo(const QString& mobileNo, const QString& imeiNo)
{
    platform::XArrayDB& mobiles = *xMobiles;
    for (int row = mobiles.LowerBound(1); row <= mobiles.UpperBound(1); ++row) {
        // Only the first row for this number whose IMEI is blank gets the new IMEI. Rows that
        // already hold one are never overwritten.
        if (mobiles.Value(row, 0).toString() != mobileNo || !engine::TrimBlanks(mobiles.Value(row, 1).toString()).isEmpty())
            continue;
        // The comparison uses the untrimmed text. If the stored text is "  " and the new IMEI is
        // "123", this is a change; if both are empty, nothing is saved.
        const bool changed = mobiles.Value(row, 1).toString() != imeiNo;
        mobiles.SetValue(row, 1, imeiNo);
        if (m_dialogOpen)
            m_registeredWhileDialogOpen.insert(mobileNo, imeiNo);
        if (changed)
            SaveRegisteredIMEINo(mobileNo, imeiNo);
        return;
    }
}

// The first IMEI number of a mobile goes into the settings file at once, touching nothing else
// in it, so that neither a crash nor a setup dialog that is cancelled (which reloads the file)
// nor one that is open with other edits can lose it. When the file cannot take it, the
// settings are marked changed and are saved whole when the window closes.
void frmTessarinMobileClient::SaveRegisteredIMEINo(const QString& mobileNo, const QString& imeiNo)
{
    try {
        const QString path = Setup->SettingsFilePath();
        // A missing file throws, so the catch below falls back to saving the whole settings later.
        if (!QFileInfo::exists(path))
            throw RuntimeError(platform::err::FileNotFound, QStringLiteral("File not found"));
        platform::ojson document = platform::ojson::parse(platform::json::Utf8(Setup->ReadFromTextFile(path)));
        bool written = false;
        // Only entries that are arrays, with a string number first and at least two items, are
        // considered; anything else is passed over.
        if (document.is_object() && document.contains("Mobiles") && document["Mobiles"].is_array()) {
            for (auto& entry : document["Mobiles"]) {
                if (!entry.is_array() || entry.size() < 2 || !entry[0].is_string())
                    continue;
                if (platform::json::FromUtf8(entry[0].get<std::string>()) != mobileNo)
                    continue;
                // A non-string IMEI value counts as blank, so it is replaced.
                const QString stored = entry[1].is_string() ? platform::json::FromUtf8(entry[1].get<std::string>()) : QString();
                if (!engine::TrimBlanks(stored).isEmpty())
                    continue;
                entry[1] = platform::json::Utf8(imeiNo);
                written = true;
                break;
            }
        }
        // No matching entry in the file is treated like a write failure, and the fallback save
        // runs.
        if (!written)
            throw RuntimeError(platform::err::ItemNotFound,
                               QStringLiteral("Mobile No. without IMEI No. not found in the settings file"));
        JsonObject settings;
        // The document is rewritten in the form JsonObject emits, not as the parser's own dump.
        settings.Load(platform::json::FromUtf8(document.dump()));
        Setup->WriteTextFile(path, settings.Emit(false));
        ShowEvent(QStringLiteral("IMEI No. Registered for Mobile No.") + Shown(mobileNo) + QStringLiteral(" IMEI No.")
                  + Shown(imeiNo));
    } catch (const RuntimeError& e) {
        // Both handlers mark the settings changed, so the IMEI reaches the file when the settings
        // are saved whole.
        Setup->lSettingChanged = true;
        ShowEvent(QStringLiteral("Unable to save IMEI No. of Mobile No.") + Shown(mobileNo) + QStringLiteral(" Error No.")
                  + QString::number(e.Number()) + QStringLiteral(" - ") + e.Description());
    } catch (const std::exception& e) {
        Setup->lSettingChanged = true;
        ShowEvent(QStringLiteral("Unable to save IMEI No. of Mobile No.") + Shown(mobileNo) + QStringLiteral(" Error No.0 - ")
                  + QString::fromLocal8Bit(e.what()));
    }
}

// There is one row per pair of mobile and IMEI. A new login refreshes that row's time. A mobile
// that logs in with a new IMEI gets an added row, and the old pair's row is kept.
void frmTessarinMobileClient::RecordLoginSession(const QString& mobileNo, const QString& imeiNo)
{
    int found = -1;
    for (int row = xLoginSessions.LowerBound(1); row <= xLoginSessions.UpperBound(1); ++row) {
        if (xLoginSessions.Value(row, 0).toString() == mobileNo && xLoginSessions.Value(row, 1).toString() == imeiNo) {
            found = row;
            break;
        }
    }
    if (found < 0)
        found = xLoginSessions.AppendRow();
    xLoginSessions.SetValue(found, 0, mobileNo);
    xLoginSessions.SetValue(found, 1, imeiNo);
    xLoginSessions.SetValue(found, 2, platform::Clock::Now());
}

// --- listening mode: the 12-hour rule and the folder rule -------------------------------------

bool frmTessarinMobileClient::CheckLoginSession(qint16 slot, const JsonObject& request)
{
    try {
        const QString action = request.StringOf(QStringLiteral("Action"));
        const QString mobileNo = request.StringOf(QStringLiteral("MobileNo"));
        const QString imeiNo = request.StringOf(QStringLiteral("IMEINo"));
        const QDateTime now = platform::Clock::Now();
        bool passed = false;
        // The search stops at the first row that passes. Number and IMEI must match exactly, and
        // the time must be fewer than 12 hour boundaries ago.
        for (int row = xLoginSessions.LowerBound(1); row <= xLoginSessions.UpperBound(1) && !passed; ++row) {
            if (xLoginSessions.Value(row, 0).toString() == mobileNo && xLoginSessions.Value(row, 1).toString() == imeiNo
                && HoursBetween(xLoginSessions.Value(row, 2).toDateTime(), now) < 12)
                passed = true;
        }
        // The mobile itself is checked again: one locked, removed or given another IMEI number
        // since it logged in is no longer admitted by its old login.
        if (passed && !CheckMobileNo(mobileNo, imeiNo))
            passed = false;
        // Passing binds the slot exactly as a login does, so a reconnecting mobile needs no new
        // Login within the session.
        if (passed) {
            m_tcp->SetTag(slot, mobileNo);
            MobileIndexes.insert(mobileNo.toUpper(), slot);
            ClientActions.insert(slot, QStringLiteral("Login"));
            return true;
        }
        // The refusal echoes the request's own action and marks the slot "Close".
        ClientActions.insert(slot, QStringLiteral("Close"));
        SendReply(slot, clsClient::ReplyText(action, mobileNo, 0, kNotLoggedIn));
        return false;
    } catch (const RuntimeError& e) {
        // Unlike a refused folder on a relay slot, an error here always marks the slot "Close".
        SendFormatError(slot, QString(), QString(), e.Number(), e.Description(), true);
    } catch (const std::exception& e) {
        SendFormatError(slot, QString(), QString(), 0, QString::fromLocal8Bit(e.what()), true);
    }
    return false;
}

bool frmTessarinMobileClient::ValidateRequest(qint16 slot, const JsonObject& request)
{
    // A relay connection serves its mobile for as long as it stays open, so a refusal there
    // does not close it.
    const bool closeOnRefusal = !IsRelaySlot(slot);
    try {
        const QString action = request.StringOf(QStringLiteral("Action"));
        const QString mobileNo = request.StringOf(QStringLiteral("MobileNo"));
        // "CompanyList" passes in any letter case, before the folder rule is consulted.
        if (action.toUpper() == QStringLiteral("COMPANYLIST"))
            return true;
        if (Setup->IsFolderAllowed(request))
            return true;
        if (closeOnRefusal)
            ClientActions.insert(slot, QStringLiteral("Close"));
        SendReply(slot, clsClient::ReplyText(action, mobileNo, 0, QStringLiteral("Passed Folder Not Allowed.")));
        return false;
    } catch (const RuntimeError& e) {
        SendFormatError(slot, QString(), QString(), e.Number(), e.Description(), closeOnRefusal);
    } catch (const std::exception& e) {
        SendFormatError(slot, QString(), QString(), 0, QString::fromLocal8Bit(e.what()), closeOnRefusal);
    }
    return false;
}

// --- relay mode -----------------------------------------------------------------------------

void frmTessarinMobileClient::HandleServerLoginReply(qint16 slot, const JsonObject& request)
{
    // These are declared outside the try so an error reply can still name the action and the
    // mobile.
    QString action;
    QString mobileNo;
    try {
        action = request.StringOf(QStringLiteral("Action"));
        mobileNo = request.StringOf(QStringLiteral("MobileNo"));
        const qint16 status = IntegerOf(request, QStringLiteral("Status"));
        QString message = request.StringOf(QStringLiteral("Message"));
        // The connection was opened for one mobile; an answer naming another binds nothing.
        const QString slotMobileNo = m_tcp->Tag(slot);
        // An answer without MobileNo is taken as being for the slot's own mobile. For example,
        // with tag "A", an answer of status 1 with no number binds "A", while status 1 naming "B"
        // is rejected with a replaced message.
        const QString answeredFor = mobileNo.isEmpty() ? slotMobileNo : mobileNo;
        if (status == 1 && answeredFor == slotMobileNo) {
            ShowEvent(QStringLiteral("Login to Server Successful for Mobile No.") + Shown(answeredFor)
                      + QStringLiteral(" Client Index : ") + QString::number(slot));
            MobileIndexes.insert(answeredFor.toUpper(), slot);
            m_tcp->SetTag(slot, answeredFor);
            // Binding is what CheckRelayRequest requires before it admits any data request on this
            // slot.
            m_relayBound.insert(slot);
        } else {
            if (status == 1)
                message = QStringLiteral("The answer is for another Mobile No. than this connection's ") + slotMobileNo
                          + QLatin1Char('.');
            ShowEvent(QStringLiteral("Login to Server Rejected for Mobile No.") + Shown(mobileNo)
                      + QStringLiteral(" Client Index : ") + QString::number(slot) + QStringLiteral(" Message : ")
                      + Shown(message));
            // A later rejection withdraws an earlier acceptance, so the slot stops answering
            // requests.
            m_relayBound.remove(slot);
        }
    } catch (const RuntimeError& e) {
        // Errors get a reply but do not mark the relay connection for closing.
        SendFormatError(slot, action, mobileNo, e.Number(), e.Description(), false);
    } catch (const std::exception& e) {
        SendFormatError(slot, action, mobileNo, 0, QString::fromLocal8Bit(e.what()), false);
    }
}

// A relay connection answers only for the mobile it was logged in for, once the relay has
// accepted that login, and only while that mobile is still registered, unlocked and with the
// IMEI number it was logged in with.
bool frmTessarinMobileClient::CheckRelayRequest(qint16 slot, const JsonObject& request)
{
    const QString action = request.StringOf(QStringLiteral("Action"));
    const QString mobileNo = request.StringOf(QStringLiteral("MobileNo"));
    // The IMEI comes from LoginToServer. When none is recorded, the lookup yields an empty string,
    // and CheckMobileNo then only passes a row whose stored IMEI is blank.
    const bool admitted = m_relayBound.contains(slot) && mobileNo == m_tcp->Tag(slot)
                          && CheckMobileNo(mobileNo, m_relayIMEINo.value(slot));
    if (admitted)
        return true;
    ShowEvent(QStringLiteral("Request Refused for Mobile No.") + Shown(mobileNo) + QStringLiteral(" Client Index : ")
              + QString::number(slot) + QStringLiteral(" Message : ") + kNotLoggedIn);
    // No "Close" is marked, so the relay connection stays open after the refusal.
    SendReply(slot, clsClient::ReplyText(action, mobileNo, 0, kNotLoggedIn));
    return false;
}
