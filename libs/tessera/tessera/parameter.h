/* Tessera::Parameter: names one controllable quantity: its type (numbered
   by the engine), MIDI channel and id within the type (a controller
   number, a plug-in port). Ordered, so it keys maps. A value type. */

#ifndef TESSERA_PARAMETER_H
#define TESSERA_PARAMETER_H

#include <cstdint>
#include <tuple>

namespace Tessera {

class Parameter
{
public:
	Parameter (uint32_t type = 0, uint8_t channel = 0, uint32_t id = 0)
		: _type (type)
		, _channel (channel)
		, _id (id)
	{
	}

	uint32_t type () const { return _type; }
	uint8_t channel () const { return _channel; }
	uint32_t id () const { return _id; }

	bool operator== (Parameter const& o) const
	{
		return _type == o._type && _channel == o._channel && _id == o._id;
	}
	bool operator!= (Parameter const& o) const { return !(*this == o); }
	bool operator<(Parameter const& o) const
	{
		return std::tie (_type, _channel, _id) < std::tie (o._type, o._channel, o._id);
	}

private:
	uint32_t _type;
	uint8_t _channel;
	uint32_t _id;
};

} // namespace Tessera

#endif
