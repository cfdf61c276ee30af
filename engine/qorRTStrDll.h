/*
 * Re-exports the public header's interfaces, class and interface IDs, library ID and DisplayType
 * enumerators into namespace qorRTStrDll, and restates its version, locale and DISPID macros as
 * typed constexpr constants. The file holds no state and needs no calls; including it makes the
 * plain C declarations usable under one qualified name.
 */
#pragma once
// The component's type library as its own C++ code names it: the public
// header's declarations gathered in one namespace, with the DISPIDs by
// member name.

#include "automation/oleauto.h"
#include "ovix/qorRTStrDll.h"

namespace qorRTStrDll {

using ::_cData;
using ::_iOvix;
using ::CLSID_cData;
using ::CLSID_iOvix;
using ::DisplayMonitor;
using ::DisplayType;
using ::IID__cData;
using ::IID__iOvix;
using ::LIBID_qorRTStrDll;
using ::NonDisplay;

// WORD and LCID are the types Automation uses for a type library's version numbers and locale, so
// these can be passed to type-library calls without casts.
inline constexpr WORD kVersionMajor = QORRTSTRDLL_VERSION_MAJOR;
inline constexpr WORD kVersionMinor = QORRTSTRDLL_VERSION_MINOR;
inline constexpr LCID kLocale = QORRTSTRDLL_LCID;

namespace dispid {
// _cData
inline constexpr DISPID value = DISPID_cData_value;
// Each constant is constexpr, so it can label a switch case in a dispatch handler or be compared
// at compile time.
inline constexpr DISPID unit = DISPID_cData_unit;
inline constexpr DISPID UnitCF = DISPID_cData_UnitCF;
inline constexpr DISPID name = DISPID_cData_name;
// _iOvix
inline constexpr DISPID HelpFile = DISPID_iOvix_HelpFile;
inline constexpr DISPID ConfigFormHelpID = DISPID_iOvix_ConfigFormHelpID;
inline constexpr DISPID OpenFormHelpID = DISPID_iOvix_OpenFormHelpID;
inline constexpr DISPID DisplayFormHelpID = DISPID_iOvix_DisplayFormHelpID;
inline constexpr DISPID TimeGraphFormHelpID = DISPID_iOvix_TimeGraphFormHelpID;
inline constexpr DISPID flgStart = DISPID_iOvix_flgStart;
inline constexpr DISPID AppRequest = DISPID_iOvix_AppRequest;
inline constexpr DISPID Interval = DISPID_iOvix_Interval;
inline constexpr DISPID DataArrayUpbound = DISPID_iOvix_DataArrayUpbound;
inline constexpr DISPID OvixConnection = DISPID_iOvix_OvixConnection;
inline constexpr DISPID GetRTData = DISPID_iOvix_GetRTData;
inline constexpr DISPID LangID = DISPID_iOvix_LangID;
inline constexpr DISPID MakeConnection = DISPID_iOvix_MakeConnection;
inline constexpr DISPID Disconnect = DISPID_iOvix_Disconnect;
} // namespace dispid

} // namespace qorRTStrDll
