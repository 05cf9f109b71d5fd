#pragma once
// Encoders for the parts of a service address. Every id placed in a request path goes through
// encodePathSegment, so "/", "..", "?" or "#" in an id can never change which endpoint is called.

#include <string>
#include <string_view>

// Percent-encodes everything but the unreserved characters (A-Z a-z 0-9 - . _ ~); the segments
// "." and ".." are encoded whole ("%2E", "%2E%2E").
std::string encodePathSegment(std::string_view segment);

// Percent-encodes a query key or value strictly: everything but the unreserved characters,
// including "+", "&", "=", "/" and "?"; a space becomes "%20".
std::string encodeQueryComponent(std::string_view component);
