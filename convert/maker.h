#pragma once
// The maker's web presence. One place for the GPX creator, the extension
// namespace and schema location, the window title, the settings' organisation
// domain and the log book archive comment.

inline constexpr char MakerWebAddress[] = "https://www.norvane.example/";
inline constexpr char MakerHost[] = "www.norvane.example";
// The maker's NMEA 2000 manufacturer code (a code no other maker uses).
inline constexpr int MakerManufacturerCode = 1998;
