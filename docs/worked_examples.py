#!/usr/bin/env python3
"""Independent hand calculation of the three worked examples of docs/physics.md.

Written from the published equations (Martin / VDI Heat Atlas, Longo et al.
2015, Cooper 1984, Shah & Focke 1988), not from the C++ code: plain bisection
on the duty, plain substitution for the heat flux, trigonometry evaluated in
place. Standard library only. Run: python3 docs/worked_examples.py
"""
import math

# ---- geometry (the test builder's plate) ---------------------------------
PLATES = 30
A_PLATE = 0.06            # m2 per plate
L = 0.526                 # m
W = 0.119                 # m
B = 0.002                 # m
DH = 2 * B
PHI = math.radians(60)
R_WALL = 0.4e-3 / 16.0    # m2K/W
D_PORT = 0.028            # m
AREA = A_PLATE * (PLATES - 2)
N_CH = (PLATES - 1) / 2   # channels per side, one pass
A_CH = B * W


def martin(re, pr):
    """Darcy factor and Nusselt number of Martin's chevron correlation."""
    if re < 2000:
        xi0, xi1 = 64 / re, 597 / re + 3.85
    else:
        xi0, xi1 = (1.8 * math.log10(re) - 1.5) ** -2, 39 / re ** 0.289
    c = math.cos(PHI)
    inv = c / math.sqrt(0.18 * math.tan(PHI) + 0.36 * math.sin(PHI) + xi0 / c) + (1 - c) / math.sqrt(3.8 * xi1)
    xi = inv ** -2
    nu = 0.122 * pr ** (1 / 3) * (xi * re * re * math.sin(2 * PHI)) ** 0.374
    return xi, nu


def liquid_side(m, rho, cp, mu, k):
    g = m / (N_CH * A_CH)
    re = g * DH / mu
    xi, nu = martin(re, cp * mu / k)
    v = g / rho
    dp_ch = xi * L / DH * rho * v * v / 2
    v_port = m / rho / (math.pi / 4 * D_PORT ** 2)
    dp_port = 1.4 * rho * v_port ** 2 / 2
    return nu * k / DH, re, dp_ch + dp_port, dp_port


def single_phase():
    hot = dict(rho=983.2, cp=4185, mu=0.466e-3, k=0.654)    # water 60 °C
    cold = dict(rho=998.2, cp=4182, mu=1.002e-3, k=0.598)   # water 20 °C
    m_h = 2.0 * hot["rho"] / 3600
    m_c = 2.0 * cold["rho"] / 3600
    h_h, re_h, dp_h, port_h = liquid_side(m_h, **hot)
    h_c, _, _, _ = liquid_side(m_c, **cold)
    u = 1 / (1 / h_h + 1 / h_c + R_WALL)
    c_h, c_c = m_h * hot["cp"], m_c * cold["cp"]
    cmin, cmax = min(c_h, c_c), max(c_h, c_c)
    ntu = u * AREA / cmin
    cr = cmin / cmax
    eps = (1 - math.exp(-ntu * (1 - cr))) / (1 - cr * math.exp(-ntu * (1 - cr)))
    q = eps * cmin * 40
    t_out = 60 - q / c_h
    print("single phase: Q_W=%.2f U=%.3f Tout_C=%.4f h_primary=%.2f h_secondary=%.2f Re=%.2f dp_kPa=%.4f port_Pa=%.2f"
          % (q, u, t_out, h_h, h_c, re_h, dp_h / 1000, port_h))


def two_phase(condenser, water, t_w_in, t_w_out, flow_m3h, ref):
    """Zone-by-zone rating; returns Q, water outlet, U mean, h_ref mean."""
    h_in, h_out, h_l, h_v = ref["h_in"], ref["h_out"], ref["h_l"], ref["h_v"]
    t_bub, t_dew = ref["t_bub"], ref["t_dew"]
    lo, hi = min(h_in, h_out), max(h_in, h_out)
    pts = [(h_l, t_bub), (h_v, t_dew)]
    if lo < h_l:
        pts.insert(0, (lo, ref["t_in"] if not condenser else ref["t_out"]))
    if hi > h_v:
        pts.append((hi, ref["t_out"] if not condenser else ref["t_in"]))

    def t_ref(h):
        for (ha, ta), (hb, tb) in zip(pts, pts[1:]):
            if h <= hb + 1e-9:
                return ta + (tb - ta) * (h - ha) / (hb - ha)
        return pts[-1][1]

    bounds = [lo] + [x for x in (h_l, h_v) if lo < x < hi] + [hi]
    sl, sv = ref["sat_l"], ref["sat_v"]

    def area_required(q):
        m_r = q / abs(h_in - h_out)
        m_w = q / (water["cp"] * abs(t_w_out - t_w_in)) if flow_m3h == 0 else flow_m3h * water["rho"] / 3600
        c_w = m_w * water["cp"]
        h_w, re_w, _, _ = liquid_side(m_w, **water)
        r_rest = 1 / h_w + R_WALL
        g = m_r / (N_CH * A_CH)
        total, zones = 0.0, []
        for ha, hb in zip(bounds, bounds[1:]):
            ends = []
            for h in (ha, hb):
                tw = t_w_in + m_r * (h - h_out) / c_w
                ends.append((t_ref(h) - tw) if condenser else (tw - t_ref(h)))
            if min(ends) <= 0:
                return math.inf, None
            d1, d2 = ends
            lmtd = d1 if abs(d1 - d2) < 1e-12 else (d1 - d2) / math.log(d1 / d2)
            hm = (ha + hb) / 2
            if hm < h_l or hm > h_v:
                f = ref["end_l"] if hm < h_l else ref["end_v"]
                re = g * DH / f["mu"]
                _, nu = martin(re, f["cp"] * f["mu"] / f["k"])
                h_r = nu * f["k"] / DH
            else:
                x = (hm - h_l) / (h_v - h_l)
                re_eq = g * ((1 - x) + x * math.sqrt(sl["rho"] / sv["rho"])) * DH / sl["mu"]
                pr_l = sl["cp"] * sl["mu"] / sl["k"]
                if condenser:
                    h_fc = 1.875 * sl["k"] / DH * re_eq ** 0.445 * pr_l ** (1 / 3)
                else:
                    h_fc = 0.122 * sl["k"] / DH * re_eq ** 0.8 * pr_l ** (1 / 3)
                qf = 10000.0
                for _ in range(400):   # substitution on the heat flux
                    if condenser:
                        # Nusselt film with the wall superheat dT = q / h: iterate h directly.
                        h_g = 5000.0
                        for _ in range(200):
                            dT = qf / h_g
                            h_g = 0.943 * (sl["k"] ** 3 * sl["rho"] ** 2 * 9.80665 * (h_v - h_l)
                                           / (sl["mu"] * dT * L)) ** 0.25
                        h_r = max(h_fc, h_g)
                    else:
                        pr = ref["p_red"]
                        cooper = 55 * pr ** 0.12 * (-math.log10(pr)) ** -0.55 * ref["M"] ** -0.5 * qf ** 0.67
                        h_r = max(h_fc, 0.58 * cooper)
                    qn = lmtd / (r_rest + 1 / h_r)
                    if abs(qn - qf) < 1e-10 * qf:
                        break
                    qf = 0.5 * (qf + qn)
            u = 1 / (r_rest + 1 / h_r)
            qz = m_r * (hb - ha)
            a = qz / (u * lmtd)
            total += a
            zones.append((a, u, h_r, h_w, qz, lmtd, re_w))
        return total, (m_w, zones)

    if flow_m3h == 0:
        lo_q, hi_q = 1.0, 1e8
    else:
        m_w = flow_m3h * water["rho"] / 3600
        t_far = ref["t_in"]
        lo_q, hi_q = 1.0, m_w * water["cp"] * abs(t_far - t_w_in)
    for _ in range(200):
        mid = math.sqrt(lo_q * hi_q)
        a, _ = area_required(mid)
        if a > AREA:
            hi_q = mid
        else:
            lo_q = mid
    q = math.sqrt(lo_q * hi_q)
    _, (m_w, zones) = area_required(q)
    a_tot = sum(z[0] for z in zones)
    u_mean = sum(z[0] * z[1] for z in zones) / a_tot
    h_ref = sum(z[0] * z[2] for z in zones) / a_tot
    t_out = t_w_out if flow_m3h == 0 else t_w_in + (q if condenser else -q) / (m_w * water["cp"])
    _, re_w, dp_w, port_w = liquid_side(m_w, **water)
    return q, t_out, m_w / water["rho"] * 3600, u_mean, h_ref, zones[0][3], dp_w / 1000, [round(z[0], 4) for z in zones]


def condenser():
    water = dict(rho=994.825, cp=4178.25, mu=0.761e-3, k=0.619)  # water at 32.5 °C
    ref = dict(t_bub=44.9, t_dew=45.0, t_in=75.0, t_out=41.9,
               h_l=281.0e3, h_v=425.5e3, h_in=425.5e3 + 1200 * 30, h_out=281.0e3 - 1870 * 3,
               sat_l=dict(rho=991.0, k=0.083, cp=1870.0, mu=9.3e-5),
               sat_v=dict(rho=113.0, k=0.020, cp=1720.0, mu=1.6e-5),
               end_v=dict(rho=95.0, mu=1.75e-5, k=0.022, cp=1350.0),
               end_l=dict(rho=1006.0, mu=9.3e-5, k=0.083, cp=1870.0))
    r = two_phase(True, water, 30.0, 35.0, 0.0, ref)
    print("condenser: Q_W=%.2f Tout_C=%.4f flow_m3h=%.5f U=%.3f h_ref=%.2f h_water=%.2f dp_kPa=%.4f zone_areas=%s" % r)


def evaporator():
    water = dict(rho=999.4, cp=4190.0, mu=1.2452e-3, k=0.5836)  # water at 12 °C
    h_l, h_v = 202.8e3, 421.6e3
    x_in = (266.0e3 - h_l) / (h_v - h_l)
    ref = dict(t_bub=1.95, t_dew=2.0, t_in=1.95 + x_in * 0.05, t_out=7.0,
               h_l=h_l, h_v=h_v, h_in=266.0e3, h_out=h_v + 1190 * 5,
               sat_l=dict(rho=1163.0, k=0.106, cp=1500.0, mu=1.58e-4),
               sat_v=dict(rho=32.6, k=0.0122, cp=1190.0, mu=1.24e-5),
               end_v=dict(rho=32.6 * 275.15 / 280.15, mu=1.26e-5, k=0.0125, cp=1170.0),
               end_l=dict(rho=1163.0, mu=1.58e-4, k=0.106, cp=1500.0),
               p_red=851.0 / 4901.2, M=72.585)
    r = two_phase(False, water, 12.0, 0.0, 3.0, ref)
    print("evaporator: Q_W=%.2f Tout_C=%.4f flow_m3h=%.5f U=%.3f h_ref=%.2f h_water=%.2f dp_kPa=%.4f zone_areas=%s" % r)


if __name__ == "__main__":
    single_phase()
    condenser()
    evaporator()
