/* ControlArena: where an owner (a route) makes its own controls, one after
 * another in blocks of their own, so that what the process thread reads of
 * them each cycle lies close together instead of scattered over the heap.
 *
 * make() is for non-audio threads: it may allocate and takes a lock. A
 * control's memory is not reused when it goes; a block goes back once the
 * arena and every control made in it are gone. Meant for the fixed set an
 * owner makes once, not for controls that come and go. */
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

namespace SORREL {

class ControlArena
{
public:
	template <class T, class... A>
	boost::shared_ptr<T> make (A&&... a)
	{
		return boost::allocate_shared<T> (Allocator<T> (_blocks), std::forward<A> (a)...);
	}

	static constexpr size_t block_size = 16384;

private:
	struct Blocks {
		std::mutex lock;
		std::vector<std::unique_ptr<unsigned char[]>> blocks;
		unsigned char* current = nullptr;
		size_t used = 0;

		void* take (size_t n)
		{
			const size_t align = alignof (std::max_align_t);
			n = (n + align - 1) / align * align;
			std::lock_guard<std::mutex> lm (lock);
			if (n > block_size) {
				blocks.emplace_back (new unsigned char[n]);
				return blocks.back ().get ();
			}
			if (!current || used + n > block_size) {
				blocks.emplace_back (new unsigned char[block_size]);
				current = blocks.back ().get ();
				used = 0;
			}
			void* p = current + used;
			used += n;
			return p;
		}
	};

	template <class T>
	struct Allocator {
		using value_type = T;
		std::shared_ptr<Blocks> blocks;

		explicit Allocator (std::shared_ptr<Blocks> b)
			: blocks (std::move (b))
		{
		}
		template <class U>
		Allocator (Allocator<U> const& o)
			: blocks (o.blocks)
		{
		}
		T* allocate (size_t n) { return static_cast<T*> (blocks->take (n * sizeof (T))); }
		void deallocate (T*, size_t) noexcept {}
		template <class U>
		bool operator== (Allocator<U> const& o) const
		{
			return blocks == o.blocks;
		}
		template <class U>
		bool operator!= (Allocator<U> const& o) const
		{
			return blocks != o.blocks;
		}
	};

	std::shared_ptr<Blocks> _blocks = std::make_shared<Blocks> ();
};

} // namespace SORREL
