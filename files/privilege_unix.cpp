/*
 * Reads the process's capabilities from the kernel and tests one effective bit.
 */
#include "privilege.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

bool hasCapability(int capability)
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    // Capability 33, for one, is bit 1 of the second word.
    return data[capability / 32].effective & (1u << (capability % 32));
}
