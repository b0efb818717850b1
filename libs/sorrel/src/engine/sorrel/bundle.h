/* Bundle: a named set of channels, each a data type and one or more port
 * names (full names), all of them ports that receive signal or all of them
 * ports that send it. The routing grids show and connect ports as
 * bundles. UserBundle is one the user made; the session keeps both kinds
 * in its bundle list.
 *
 * Any non-audio thread; every call takes the bundle's own lock, so a
 * channel's ports are handed out as a copy. Changed is emitted in the
 * thread that made the change, with no lock held. */
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include <kiln/signals.h>

#include "sorrel/chan_count.h"

namespace SORREL {

class PortManager;

class Bundle
{
public:
	/* what changed, or-ed together */
	enum Change {
		NameChanged = 0x1,
		ConfigurationChanged = 0x2, // channels added or removed
		DirectionChanged = 0x4,
		TypeChanged = 0x8,
		PortsChanged = 0x10,
	};

	struct Channel {
		Channel (std::string const& n, DataType t)
			: name (n)
			, type (t)
		{
		}
		std::string name;
		DataType type;
		std::vector<std::string> ports;
		bool operator== (Channel const& o) const
		{
			return name == o.name && type == o.type && ports == o.ports;
		}
	};

	explicit Bundle (std::string const& name = std::string (), bool ports_are_inputs = true);
	virtual ~Bundle () {}

	Bundle (Bundle const&) = delete;
	Bundle& operator= (Bundle const&) = delete;

	std::string name () const;
	void set_name (std::string const&);
	bool ports_are_inputs () const;
	bool ports_are_outputs () const { return !ports_are_inputs (); }
	void set_ports_are_inputs (bool);

	/* channels per data type */
	ChanCount nchannels () const;
	uint32_t n_total () const;

	void add_channel (std::string const& name, DataType);
	void add_channel (std::string const& name, DataType, std::string const& port);
	void remove_channel (uint32_t);
	void remove_channels ();
	std::string channel_name (uint32_t) const;
	void set_channel_name (uint32_t, std::string const&);
	/* NIL past the last channel */
	DataType channel_type (uint32_t) const;
	/* empty past the last channel */
	std::vector<std::string> channel_ports (uint32_t) const;
	/* the channel then holds exactly that port */
	void set_port (uint32_t, std::string const& port);
	void add_port_to_channel (uint32_t, std::string const& port);
	void remove_port_from_channel (uint32_t, std::string const& port);
	/* replaces every channel at once (one change) */
	void set_channels (std::vector<Channel> const&);

	/* some channel holds the port */
	bool offers_port (std::string const&) const;
	/* some channel holds that port and no other */
	bool offers_port_alone (std::string const&) const;
	/* the same number of channels, each with the same ports */
	bool has_same_ports (boost::shared_ptr<Bundle const>) const;
	/* some port of some channel is connected to anything */
	bool connected_to_anything (PortManager&) const;
	/* The other bundle's ports go the other way, and it has as many
	 * channels of the type as this one (NIL: of every type), at least
	 * one; each port of this bundle's nth such channel is connected to
	 * every port of the other's nth. Exclusive: and to nothing else. */
	bool connected_to (boost::shared_ptr<Bundle const>, PortManager&, DataType = DataType::NIL,
			   bool exclusive = false) const;

	/* the same name, direction and channels */
	bool operator== (Bundle const&) const;

	Kiln::Signal1<void, Change> Changed;

private:
	void emit_changed (Change c) { Changed (c); /* EMIT SIGNAL */ }

	mutable std::mutex _lock;
	std::string _name;
	bool _ports_are_inputs;
	std::vector<Channel> _channels;
};

/* a bundle and one of its channels (-1: the whole bundle) */
struct BundleChannel {
	BundleChannel ()
		: channel (-1)
	{
	}
	BundleChannel (boost::shared_ptr<Bundle> b, int c)
		: bundle (b)
		, channel (c)
	{
	}
	bool operator== (BundleChannel const& o) const { return bundle == o.bundle && channel == o.channel; }
	bool operator!= (BundleChannel const& o) const { return !(*this == o); }

	boost::shared_ptr<Bundle> bundle;
	int channel;
};

class UserBundle : public Bundle
{
public:
	explicit UserBundle (std::string const& name, bool ports_are_inputs = true)
		: Bundle (name, ports_are_inputs)
	{
	}
};

} // namespace SORREL
