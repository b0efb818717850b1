/*
 * Hands out increasing numbers from one atomic counter shared by all ID objects, and converts them
 * to and from text.
 */
#include "kiln/id.h"
#include "kiln/string_convert.h"

#include <atomic>

namespace Kiln {

namespace {
/* 0 is never handed out so that it can mean "no id" in saved files */
std::atomic<uint64_t> next_id { 1 };
} // namespace

ID::ID ()
	: _id (next_id.fetch_add (1))
{
}

ID::ID (std::string const& str)
	: _id (0)
{
	string_assign (str);
}

ID&
ID::operator= (std::string const& str)
{
	string_assign (str);
	return *this;
}

void
ID::reset ()
{
	_id = next_id.fetch_add (1);
}

bool
ID::string_assign (std::string const& str)
{
	uint64_t v;
	// Text that does not parse leaves the number as it was, which is 0 when called from the string
	// constructor.
	if (!string_to_uint64 (str, v)) {
		return false;
	}
	_id = v;
	return true;
}

bool
ID::operator== (std::string const& str) const
{
	return to_s () == str;
}

std::string
ID::to_s () const
{
	std::string s;
	uint64_to_string (_id, s);
	return s;
}

uint64_t
ID::counter ()
{
	return next_id.load ();
}

void
ID::init_counter (uint64_t val)
{
	uint64_t cur = next_id.load ();
	// Only ever raises the counter. A failed exchange reloads cur, so the loop stops once another
	// thread has passed val.
	while (cur < val && !next_id.compare_exchange_weak (cur, val)) {
	}
}

std::ostream&
operator<< (std::ostream& ostr, ID const& id)
{
	return ostr << id.to_s ();
}

} // namespace Kiln
