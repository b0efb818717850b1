/* Kiln::ID: the identity of a stateful object, unique within a process run
   and kept across save and load (the "id" property of its state node).

   A default-constructed ID takes the next number of a process-wide counter;
   a session restores the counter when it loads so new ids never collide with
   saved ones. Any thread; construction never blocks (one atomic increment). */

#ifndef KILN_ID_H
#define KILN_ID_H

#include <cstdint>
#include <ostream>
#include <string>

namespace Kiln {

class ID
{
public:
	ID ();
	explicit ID (uint64_t v)
		: _id (v)
	{
	}
	explicit ID (std::string const& str);
	ID (ID const& other) = default;
	ID& operator= (ID const& other) = default;

	/* takes the text form; an unreadable text leaves the id as it was */
	ID& operator= (std::string const& str);

	/* gives this object a fresh id */
	void reset ();

	bool operator== (ID const& other) const { return _id == other._id; }
	bool operator!= (ID const& other) const { return _id != other._id; }
	bool operator<(ID const& other) const { return _id < other._id; }
	bool operator== (std::string const& str) const;
	bool operator== (uint64_t v) const { return _id == v; }

	std::string to_s () const;
	uint64_t get_id () const { return _id; }

	/* false when the text is not an id; the id is then unchanged */
	bool string_assign (std::string const& str);

	static uint64_t counter ();
	/* the next generated id is at least val */
	static void init_counter (uint64_t val);

private:
	uint64_t _id;
};

std::ostream& operator<< (std::ostream& ostr, ID const& id);

} // namespace Kiln

#endif
