/* What the descriptor scan and its helper program (martenzeta6-lua-scan)
 * say to each other on their socket: records of a 32-bit length in host
 * order and that many bytes. The scan sends a script text as one record;
 * the helper answers each with a result record: its flags, then the
 * descriptor's fields as texts. Judging what the fields mean is left to
 * the scan, so the helper needs nothing but the interpreter. */
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace SORREL {
namespace DescriptorRecord {

enum Flags : uint32_t {
	HasTable = 1,      // the text called the descriptor function with a table
	MemoryRefused = 2, // the interpreter refused memory over the cap
	BudgetSpent = 4,   // the instruction budget ran out
	RouteSetup = 8,    // the table's route_setup was true
	SessionSetup = 16, // the table's session_setup was true
};

struct Result {
	uint32_t flags = 0;
	std::string type;
	std::string name;
	std::string author;
	std::string license;
	std::string category;
	std::string description;
};

inline void
put_u32 (std::string& out, uint32_t v)
{
	out.append (reinterpret_cast<char const*> (&v), sizeof (v));
}

inline std::string
framed (std::string const& body)
{
	std::string rec;
	put_u32 (rec, (uint32_t) body.size ());
	return rec + body;
}

inline std::string
encode (Result const& r)
{
	std::string body;
	put_u32 (body, r.flags);
	for (std::string const* s : { &r.type, &r.name, &r.author, &r.license, &r.category, &r.description }) {
		put_u32 (body, (uint32_t) s->size ());
		body += *s;
	}
	return framed (body);
}

/* false when the body is not a whole result */
inline bool
decode (std::string const& body, Result& r)
{
	size_t at = 0;
	auto u32 = [&] (uint32_t& v) {
		if (body.size () - at < sizeof (v)) {
			return false;
		}
		memcpy (&v, body.data () + at, sizeof (v));
		at += sizeof (v);
		return true;
	};
	if (!u32 (r.flags)) {
		return false;
	}
	for (std::string* s : { &r.type, &r.name, &r.author, &r.license, &r.category, &r.description }) {
		uint32_t n;
		if (!u32 (n) || body.size () - at < n) {
			return false;
		}
		s->assign (body, at, n);
		at += n;
	}
	return at == body.size ();
}

} // namespace DescriptorRecord
} // namespace SORREL
