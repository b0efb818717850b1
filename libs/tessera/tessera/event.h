/* Tessera::Event<Time>: one timed MIDI event (a system-exclusive message
   among others): its time, type, bytes (owned copy) and a process-wide
   unique id. A value type; next_event_id() may be called from any thread. */

#ifndef TESSERA_EVENT_H
#define TESSERA_EVENT_H

#include <cstdint>
#include <vector>

namespace Tessera {

typedef int32_t event_id_t;

/* a new id, unique in the process */
event_id_t next_event_id ();

template <typename Time>
class Event
{
public:
	Event (uint32_t type = 0, Time time = Time (), uint32_t size = 0, uint8_t const* buf = 0)
		: _type (type)
		, _time (time)
		, _buf (buf, buf + (buf ? size : 0))
		, _id (next_event_id ())
	{
	}

	uint32_t event_type () const { return _type; }
	Time time () const { return _time; }
	void set_time (Time t) { _time = t; }
	uint32_t size () const { return (uint32_t) _buf.size (); }
	uint8_t const* buffer () const { return _buf.empty () ? 0 : _buf.data (); }
	event_id_t id () const { return _id; }

private:
	uint32_t _type;
	Time _time;
	std::vector<uint8_t> _buf;
	event_id_t _id;
};

} // namespace Tessera

#endif
