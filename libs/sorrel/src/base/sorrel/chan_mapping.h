/* ChanMapping: per data type, a map from one channel or pin index to
 * another (a plug-in's pins to a route's channels and back). A mapping
 * made from a ChanCount is the identity over that count.
 *
 * A plain value; any thread. */
#pragma once

#include <cstdint>
#include <map>

#include "sorrel/chan_count.h"

namespace SORREL {

class ChanMapping
{
public:
	typedef std::map<uint32_t, uint32_t> TypeMapping;

	ChanMapping () {}
	explicit ChanMapping (ChanCount identity)
	{
		for (uint32_t t = 0; t < DataType::num_types; ++t) {
			for (uint32_t i = 0; i < identity.get (DataType ((DataType::Symbol) t)); ++i) {
				_m[t][i] = i;
			}
		}
	}

	/* the value stored for `from`; valid tells whether there is one */
	uint32_t get (DataType t, uint32_t from, bool* valid) const
	{
		if (t.symbol () == DataType::NIL) {
			*valid = false;
			return 0;
		}
		TypeMapping::const_iterator i = _m[(uint32_t) t].find (from);
		*valid = i != _m[(uint32_t) t].end ();
		return *valid ? i->second : 0;
	}
	/* the first key whose value is `to` */
	uint32_t get_src (DataType t, uint32_t to, bool* valid) const
	{
		*valid = false;
		if (t.symbol () == DataType::NIL) {
			return 0;
		}
		for (auto const& kv : _m[(uint32_t) t]) {
			if (kv.second == to) {
				*valid = true;
				return kv.first;
			}
		}
		return 0;
	}
	void set (DataType t, uint32_t from, uint32_t to)
	{
		if (t.symbol () != DataType::NIL) {
			_m[(uint32_t) t][from] = to;
		}
	}
	void unset (DataType t, uint32_t from)
	{
		if (t.symbol () != DataType::NIL) {
			_m[(uint32_t) t].erase (from);
		}
	}

	uint32_t n_total () const { return (uint32_t) (_m[0].size () + _m[1].size ()); }
	bool empty () const { return n_total () == 0; }

	/* values rise with the keys */
	bool is_monotonic () const
	{
		for (uint32_t t = 0; t < DataType::num_types; ++t) {
			bool first = true;
			uint32_t prev = 0;
			for (auto const& kv : _m[t]) {
				if (!first && kv.second <= prev) {
					return false;
				}
				first = false;
				prev = kv.second;
			}
		}
		return true;
	}
	/* every key maps to itself plus the offset of its type */
	bool is_identity (ChanCount offset = ChanCount ()) const
	{
		for (uint32_t t = 0; t < DataType::num_types; ++t) {
			const uint32_t o = offset.get (DataType ((DataType::Symbol) t));
			for (auto const& kv : _m[t]) {
				if (kv.second != kv.first + o) {
					return false;
				}
			}
		}
		return true;
	}

	bool operator== (ChanMapping const& o) const { return _m[0] == o._m[0] && _m[1] == o._m[1]; }
	bool operator!= (ChanMapping const& o) const { return !(*this == o); }

private:
	TypeMapping _m[DataType::num_types];
};

} // namespace SORREL
