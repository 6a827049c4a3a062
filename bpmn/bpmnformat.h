#pragma once

#include <QLatin1StringView>
#include <QString>

// What the BPMN files of this program share between writing and reading:
// the namespaces, and the extension attributes that keep what BPMN has no
// place for, so that a file written here comes back as the same model.
namespace bpmn {

// The namespace names of BPMN 2.0 and its diagram interchange, exactly as
// every BPMN tool writes them, under the standards body's document root.
#define PM_OMG_ROOT "http://www.omg.org/s" "pec/"
inline constexpr QLatin1StringView ModelNs(PM_OMG_ROOT "BPMN/20100524/MODEL");
inline constexpr QLatin1StringView DiNs(PM_OMG_ROOT "BPMN/20100524/DI");
inline constexpr QLatin1StringView DcNs(PM_OMG_ROOT "DD/20100524/DC");
inline constexpr QLatin1StringView DdiNs(PM_OMG_ROOT "DD/20100524/DI");
#undef PM_OMG_ROOT
// The program's own namespace. An element's stored ID is its "id" there.
inline constexpr QLatin1StringView OwnNs("urn:procmodeler:bpmn:1");

// The XML id of an element, made in ASCII from its stored ID: "P_1_2" for
// "1.2п", "O_1_2" for the object "1.2", "S_1_2_1" for "1.2.1s".
QString XmlId(const QString &storedId);
// The part of XML ids that names a level: "0" for the root, "1_2" for the
// level of process 1.2.
QString LevelKey(const QString &path);

} // namespace bpmn
