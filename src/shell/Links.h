// The maker's web addresses, kept in one place: the main window's companion link and the About
// dialog's four links all open one of these.
#pragma once

namespace Links {

inline constexpr char WebSite[] = "https://www.quillory.com/";
inline constexpr char Support[] = "https://www.quillory.com/support/";
inline constexpr char License[] = "https://www.quillory.com/license/";
inline constexpr char Privacy[] = "https://www.quillory.com/privacy/";
inline constexpr char CompanionPage[] = "https://www.quillory.com/vantrel/";

} // namespace Links
