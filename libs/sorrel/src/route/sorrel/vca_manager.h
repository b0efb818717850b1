/* VCAManager: the session's VCA masters, numbered from 1 in the order
 * they were made (a number is never reused within a session), saved as
 * the session state's "VCAManager" node.
 *
 * Non-audio threads (the GUI's); the list itself also from the process
 * graph's builder. */
#pragma once

#include <mutex>
#include <string>

#include <kiln/signals.h>
#include <kiln/stateful.h>

#include "sorrel/vca.h"

namespace SORREL {

class RouteContext;

class VCAManager : public Kiln::Stateful
{
public:
	explicit VCAManager (RouteContext&);
	~VCAManager () override;

	/* how_many new masters named from the template ("%n": the number;
	 * a template without it gets the number appended when more than one
	 * is made or the name is taken) */
	VCAList create_vca (uint32_t how_many, std::string const& name_template = std::string ());
	void remove_vca (boost::shared_ptr<VCA>);
	VCAList vcas () const
	{
		std::lock_guard<std::mutex> lm (_list_lock);
		return _vcas;
	}
	boost::shared_ptr<VCA> vca_by_number (int32_t) const;
	boost::shared_ptr<VCA> vca_by_name (std::string const&) const;
	size_t n_vcas () const
	{
		std::lock_guard<std::mutex> lm (_list_lock);
		return _vcas.size ();
	}
	void clear ();

	Kiln::Signal1<void, VCAList&> VCAAdded;
	/* made by create_vca, not read from a state */
	Kiln::Signal0<void> VCACreated;
	Kiln::Signal0<void> VCARemoved;

	XMLNode& get_state () override;
	int set_state (XMLNode const&, int version) override;

private:
	RouteContext& _session;
	/* held by whoever changes _vcas, and by a copy from another thread */
	mutable std::mutex _list_lock;
	VCAList _vcas;
	int32_t _next_number = 1;
};

} // namespace SORREL
