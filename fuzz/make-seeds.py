#!/usr/bin/env python3
"""Writes the fuzzers' starting inputs into fuzz/seeds/."""
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))


def crc16(data):
    crc = 0xFFFF
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ 0x8408 if crc & 1 else crc >> 1
    return ~crc & 0xFFFF


def text(s):
    b = s.encode('utf-8')
    return struct.pack('<I', len(b)) + b


def pages(paper, fonts, page_items):
    out = b'ZENDPAGS' + struct.pack('<I', 1) + struct.pack('<dd', *paper) + text('Lista')
    out += struct.pack('<I', len(fonts))
    for family, size, flags in fonts:
        out += text(family) + struct.pack('<dB', size, flags)
    out += struct.pack('<I', len(page_items))
    for items in page_items:
        out += struct.pack('<I', len(items))
        for kind, anchor, font, colour, x, y, x2, y2, width, s in items:
            out += struct.pack('<BBHIddddd', kind, anchor, font, colour, x, y, x2, y2, width)
            out += text(s)
    return out + struct.pack('<H', crc16(out))


def write(folder, name, data):
    os.makedirs(os.path.join(here, 'seeds', folder), exist_ok=True)
    with open(os.path.join(here, 'seeds', folder, name), 'wb') as f:
        f.write(data)


fonts = [('Arial', 10, 0), ('Times New Roman', 13, 3), ('Arial', 7, 0)]
report = [[(0, 1, 1, 0xff000080, 110.54, 20.58, 0, 0, 0, 'Relação de Clientes Cadastrados'),
           (0, 0, 2, 0xff000080, 10, 10, 0, 0, 0, 'Zendra II - Controle de vídeo locadora'),
           (1, 0, 0, 0xff000000, 10.26, 50, 23.75, 50, 0.35, ''),
           (0, 0, 0, 0xff000000, 24.82, 56, 0, 0, 0, 'JOSÉ राम ANA\u202eX'),
           (0, 2, 0, 0xff000000, 200, 253.7, 0, 0, 0, 'Página 1')]]
write('pages', 'member-list.zpg', pages((210, 297), fonts, report))
write('pages', 'letter-two-pages.zpg', pages((215.9, 279.4), fonts, report * 2))
write('pages', 'empty.zpg', pages((210, 297), [], [[]]))

write('hashes', 'argon2id', b'$argon2id$v=19$m=19456,t=2,p=1$Vpruxyp5nK6VuXsgemntTg$'
                             b'stIM0tpu33BfrkILRDDo/dkweDBYS0mafWgmURrKS8Q')
write('hashes', 'pbkdf2', b'pbkdf2-sha256:100000:87DiLH9bEj0qe17sLVGowg==:'
                           b'im2oWr4sAgatgNqCpyGbJAPmb8xCwqOgLRb4tUJ+IA8=')
