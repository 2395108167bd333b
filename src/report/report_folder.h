#pragma once

#include <string>

namespace report {

// Makes the change report's folder `host_folder` where it is missing and checks that a file can be
// written in it. False with `cause` set (Korean, naming the folder and why) when it cannot: a link
// to nowhere, a file in its place, no permission, a read-only or full disk.
bool PrepareReportFolder(const std::string& host_folder, std::string* cause);

// Why a file could not be written, in Korean, from the error number the system gave.
std::string WriteFailureText(int error);

}  // namespace report
