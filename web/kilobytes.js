// SPDX-License-Identifier: MIT
// A count of bytes as the loading screen says it: whole kilobytes, grouped
// by threes with commas as English writes them ("1,024"). Without Intl: the
// first toLocaleString of a page loads the locale's data, which took longer
// than all the rest of the page's start on a phone's slow CPU.
export const kilobytes = (bytes) => String(Math.round(bytes / 1024)).replace(/\B(?=(\d{3})+$)/g, ",");
