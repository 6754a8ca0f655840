#pragma once
// The maker's name and support contacts, as the About box and the support
// line of the table alerts show them.

namespace client::maker {

inline constexpr const char* kCompany = "Trelvik Ltd";
inline constexpr const char* kStreet = "18 Quayside Road";
inline constexpr const char* kTownAndCountry = "Port Kestrel, New Zealand";
inline constexpr const char* kSupportMail = "support@trelvik.example";
inline constexpr const char* kSupportPhone = "+64 3 555 0176";
inline constexpr const char* kFax = "+64 3 555 0177";
inline constexpr const char* kRightsNotice = "(c) 2008 Trelvik Ltd. All rights reserved.";

}  // namespace client::maker
